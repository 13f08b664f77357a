/*
 * Turns window requests and replies into a fixed little-endian byte layout and parses them back.
 * Writer appends integers byte by byte and length-prefixed text, and Reader consumes the same
 * layout, failing instead of reading past its input. A frame is a 12-byte header (magic, version,
 * kind, body size) followed by the body. Every body decoder requires the input to be used up
 * exactly, and text longer than kMaxText is cut by the encoders and refused by the reader.
 */
#include "common/win/window_ipc_frame.h"

namespace qr::win::detail {
namespace {

constexpr uint32_t kMagic = 0x4D575251;  // "QRWM"
constexpr uint16_t kVersion = 1;
constexpr size_t kMaxText = 1024;

class Writer {
 public:
  // Writes the low sizeof(T) bytes of the value, least significant first; Put<uint16_t>(0x0102)
  // appends 0x02 then 0x01, and an int32_t of -1 widens to all-ones bits of which four 0xFF bytes
  // are written.
  template <typename T>
  Writer& Put(T value) {
    auto bits = static_cast<uint64_t>(value);
    for (size_t i = 0; i < sizeof(T); ++i) out_.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    return *this;
  }
  // The 16-bit length is cast without a check, so callers cut text to kMaxText before calling.
  Writer& Text(const std::string& text) {
    Put<uint16_t>(static_cast<uint16_t>(text.size()));
    out_ += text;
    return *this;
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  // pos_ only advances after this check passes, so in_.size() - pos_ never wraps; casting the
  // rebuilt bits back to T restores signed values, e.g. four 0xFF bytes read as int32_t give -1.
  template <typename T>
  bool Get(T* value) {
    if (in_.size() - pos_ < sizeof(T)) return false;
    uint64_t bits = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
      bits |= static_cast<uint64_t>(static_cast<unsigned char>(in_[pos_ + i])) << (8 * i);
    }
    pos_ += sizeof(T);
    *value = static_cast<T>(bits);
    return true;
  }
  // A length above kMaxText is refused even when that many bytes follow; on failure the length
  // bytes are already consumed, so callers abandon the whole body.
  bool Text(std::string* text) {
    uint16_t size = 0;
    if (!Get(&size) || size > kMaxText || in_.size() - pos_ < size) return false;
    text->assign(in_.substr(pos_, size));
    pos_ += size;
    return true;
  }
  // Decoders use this to reject trailing bytes after the expected fields.
  bool AtEnd() const { return pos_ == in_.size(); }

 private:
  std::string_view in_;
  size_t pos_ = 0;
};

// Any value not listed, such as 0 or 5, falls out of the switch and is refused.
bool KnownKind(uint16_t kind) {
  switch (static_cast<FrameKind>(kind)) {
    case FrameKind::kFind:
    case FrameKind::kFacts:
    case FrameKind::kPost:
    case FrameKind::kSend:
    case FrameKind::kReply:
      return true;
  }
  return false;
}

// The text field is written even when absent (as empty), so both cases share one layout.
void PutOptionalText(Writer& w, const std::optional<std::string>& text) {
  w.Put<uint8_t>(text ? 1 : 0);
  w.Text(text ? text->substr(0, kMaxText) : std::string());
}

// A presence byte other than 0 or 1 is malformed, and an absent entry must still carry its text
// field, which is read and dropped.
bool GetOptionalText(Reader& r, std::optional<std::string>* text) {
  uint8_t present = 0;
  std::string value;
  if (!r.Get(&present) || present > 1 || !r.Text(&value)) return false;
  if (present) *text = std::move(value);
  else text->reset();
  return true;
}

}  // namespace

// The header is 4 + 2 + 2 + 4 = 12 bytes, matching kFrameHeaderSize; the kMaxFrameBody limit is
// enforced when the header is decoded.
std::string EncodeFrame(FrameKind kind, std::string_view body) {
  std::string frame = Writer()
                          .Put<uint32_t>(kMagic)
                          .Put<uint16_t>(kVersion)
                          .Put<uint16_t>(static_cast<uint16_t>(kind))
                          .Put<uint32_t>(static_cast<uint32_t>(body.size()))
                          .Take();
  frame.append(body);
  return frame;
}

// Accepts exactly 12 bytes; a longer or shorter view fails on Get or AtEnd.
std::optional<FrameHeader> DecodeFrameHeader(std::string_view header) {
  Reader r(header);
  uint32_t magic = 0, size = 0;
  uint16_t version = 0, kind = 0;
  if (!r.Get(&magic) || !r.Get(&version) || !r.Get(&kind) || !r.Get(&size) || !r.AtEnd()) {
    return std::nullopt;
  }
  if (magic != kMagic || version != kVersion || !KnownKind(kind) || size > kMaxFrameBody) {
    return std::nullopt;
  }
  return FrameHeader{static_cast<FrameKind>(kind), size};
}

std::string EncodeFind(const FindRequest& request) {
  Writer w;
  PutOptionalText(w, request.class_name);
  PutOptionalText(w, request.title);
  return w.Take();
}

std::optional<FindRequest> DecodeFind(std::string_view body) {
  Reader r(body);
  FindRequest request;
  if (!GetOptionalText(r, &request.class_name) || !GetOptionalText(r, &request.title) || !r.AtEnd()) {
    return std::nullopt;
  }
  return request;
}

// The body is 8 + 4 + 8 + 8 = 28 bytes; lparam goes out as signed so a negative value survives the
// round trip.
std::string EncodeMessage(const MessageRequest& request) {
  return Writer()
      .Put<uint64_t>(request.hwnd)
      .Put<uint32_t>(request.msg)
      .Put<uint64_t>(request.wparam)
      .Put<int64_t>(request.lparam)
      .Take();
}

std::optional<MessageRequest> DecodeMessage(std::string_view body) {
  Reader r(body);
  uint64_t hwnd = 0, wparam = 0;
  uint32_t msg = 0;
  int64_t lparam = 0;
  if (!r.Get(&hwnd) || !r.Get(&msg) || !r.Get(&wparam) || !r.Get(&lparam) || !r.AtEnd()) {
    return std::nullopt;
  }
  return MessageRequest{hwnd, msg, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam)};
}

std::string EncodeHandle(HWND hwnd) { return Writer().Put<uint64_t>(hwnd).Take(); }

// A zero handle decodes as a value; callers treat zero as no window.
std::optional<HWND> DecodeHandle(std::string_view body) {
  Reader r(body);
  uint64_t hwnd = 0;
  if (!r.Get(&hwnd) || !r.AtEnd()) return std::nullopt;
  return hwnd;
}

std::string EncodeValue(int64_t value) { return Writer().Put<int64_t>(value).Take(); }

std::optional<int64_t> DecodeValue(std::string_view body) {
  Reader r(body);
  int64_t value = 0;
  if (!r.Get(&value) || !r.AtEnd()) return std::nullopt;
  return value;
}

// A missing window is the single byte 0; a present one is 1, a visible byte, four int32 edges and
// the title.
std::string EncodeFacts(const std::optional<WindowFacts>& facts) {
  Writer w;
  w.Put<uint8_t>(facts ? 1 : 0);
  if (facts) {
    w.Put<uint8_t>(facts->visible ? 1 : 0)
        .Put<int32_t>(facts->rect.left)
        .Put<int32_t>(facts->rect.top)
        .Put<int32_t>(facts->rect.right)
        .Put<int32_t>(facts->rect.bottom)
        .Text(facts->title.substr(0, kMaxText));
  }
  return w.Take();
}

// Trailing bytes after a 0 presence byte make the body malformed, not an empty answer.
std::optional<std::optional<WindowFacts>> DecodeFacts(std::string_view body) {
  Reader r(body);
  uint8_t exists = 0;
  if (!r.Get(&exists) || exists > 1) return std::nullopt;
  if (!exists) {
    if (!r.AtEnd()) return std::nullopt;
    return std::optional<WindowFacts>();
  }
  WindowFacts facts;
  uint8_t visible = 0;
  if (!r.Get(&visible) || visible > 1 || !r.Get(&facts.rect.left) || !r.Get(&facts.rect.top) ||
      !r.Get(&facts.rect.right) || !r.Get(&facts.rect.bottom) || !r.Text(&facts.title) || !r.AtEnd()) {
    return std::nullopt;
  }
  facts.visible = visible != 0;
  return std::optional<WindowFacts>(std::move(facts));
}

}  // namespace qr::win::detail
