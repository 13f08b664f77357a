// The frames that carry window requests between processes, as a peer could send them: no
// input crashes a decoder, a header never admits an oversized body, and whatever a
// decoder accepts encodes to bytes that decode to the same request again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/win/window_ipc_frame.h"

using namespace qr::win::detail;

namespace {

template <typename Decode, typename Encode>
void ExpectStable(std::string_view body, Decode decode, Encode encode) {
  const auto decoded = decode(body);
  if (!decoded) return;
  const std::string once = encode(*decoded);
  const auto again = decode(once);
  if (!again || encode(*again) != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto header = DecodeFrameHeader(bytes.substr(0, kFrameHeaderSize))) {
    if (header->body_size > kMaxFrameBody) std::abort();
  }
  ExpectStable(bytes, DecodeFind, [](const FindRequest& r) { return EncodeFind(r); });
  ExpectStable(bytes, DecodeMessage, [](const MessageRequest& r) { return EncodeMessage(r); });
  ExpectStable(bytes, DecodeHandle, [](qr::win::HWND h) { return EncodeHandle(h); });
  ExpectStable(bytes, DecodeValue, [](int64_t v) { return EncodeValue(v); });
  ExpectStable(bytes, DecodeFacts, [](const std::optional<WindowFacts>& f) { return EncodeFacts(f); });
  return 0;
}
