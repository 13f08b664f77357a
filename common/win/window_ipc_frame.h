// Internal: the frames that carry window requests between processes. One request and
// one reply per connection; fixed little-endian layout; integers only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/win/window_messages.h"
#include "common/win/window_registry.h"

namespace qr::win::detail {

enum class FrameKind : uint16_t { kFind = 1, kFacts = 2, kPost = 3, kSend = 4, kReply = 100 };

inline constexpr size_t kFrameHeaderSize = 12;
inline constexpr uint32_t kMaxFrameBody = 4096;

struct FrameHeader {
  FrameKind kind;
  uint32_t body_size;
};

std::string EncodeFrame(FrameKind kind, std::string_view body);
// Null for a wrong magic or version, an unknown kind or an oversized body.
std::optional<FrameHeader> DecodeFrameHeader(std::string_view header);

struct FindRequest {
  std::optional<std::string> class_name;
  std::optional<std::string> title;
};

struct MessageRequest {
  HWND hwnd = 0;
  uint32_t msg = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
};

// Bodies. Decoders accept only a body of exactly the right shape.
std::string EncodeFind(const FindRequest& request);
std::optional<FindRequest> DecodeFind(std::string_view body);
std::string EncodeMessage(const MessageRequest& request);
std::optional<MessageRequest> DecodeMessage(std::string_view body);
std::string EncodeHandle(HWND hwnd);
std::optional<HWND> DecodeHandle(std::string_view body);
std::string EncodeValue(int64_t value);
std::optional<int64_t> DecodeValue(std::string_view body);
std::string EncodeFacts(const std::optional<WindowFacts>& facts);
// Outer null: malformed; inner null: no such window.
std::optional<std::optional<WindowFacts>> DecodeFacts(std::string_view body);

}  // namespace qr::win::detail
