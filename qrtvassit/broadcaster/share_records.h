// The byte layouts of the two shared blocks the assistant and the broadcaster program
// exchange. Both programs map the same bytes, so every offset and size is fixed and
// checked at compile time. Texts are UTF-16LE (the 8-bit ones plain bytes), NUL
// terminated; integers are little-endian 32-bit.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace qr::broadcaster {

static_assert(std::endian::native == std::endian::little,
              "the shared blocks hold little-endian integers; a big-endian build must swap them");

// Units of one text field: 259 characters and the NUL.
inline constexpr size_t kTextFieldUnits = 260;
// The longest text a field keeps.
inline constexpr size_t kTextFieldMax = kTextFieldUnits - 1;

// "QRDMShareData": written by the assistant (lines and its status line), the pending
// flags cleared by the broadcaster program once it has taken a line.
struct DMShareLayout {
  char16_t chat_text[kTextFieldUnits];
  char16_t status_text[kTextFieldUnits];
  char16_t gift_text[kTextFieldUnits];
  uint32_t chat_colour;
  uint32_t status_colour;
  uint32_t gift_colour;
  uint32_t chat_pending;  // 1: a chat line waits for the broadcaster program
  uint32_t gift_pending;
};

// "QRLiveInfoShareData": the broadcaster program writes the four texts; the assistant
// writes the accepted co-streaming invitation into the three 8-bit texts.
struct LiveInfoLayout {
  char16_t viewers[kTextFieldUnits];
  char16_t live_status[kTextFieldUnits];  // "未直播" while the streamer is not live
  char16_t frame_loss[kTextFieldUnits];   // five characters, then e.g. "3(12.50%)"
  char16_t fourth_text[kTextFieldUnits];  // read, not used
  char peer_uid[kTextFieldUnits];
  char peer_cid[kTextFieldUnits];
  char verify_key[kTextFieldUnits];
};

static_assert(sizeof(char16_t) == 2);
static_assert(offsetof(DMShareLayout, chat_text) == 0);
static_assert(offsetof(DMShareLayout, status_text) == 520);
static_assert(offsetof(DMShareLayout, gift_text) == 1040);
static_assert(offsetof(DMShareLayout, chat_colour) == 1560);
static_assert(offsetof(DMShareLayout, status_colour) == 1564);
static_assert(offsetof(DMShareLayout, gift_colour) == 1568);
static_assert(offsetof(DMShareLayout, chat_pending) == 1572);
static_assert(offsetof(DMShareLayout, gift_pending) == 1576);
static_assert(sizeof(DMShareLayout) == 1580);

static_assert(offsetof(LiveInfoLayout, viewers) == 0);
static_assert(offsetof(LiveInfoLayout, live_status) == 520);
static_assert(offsetof(LiveInfoLayout, frame_loss) == 1040);
static_assert(offsetof(LiveInfoLayout, fourth_text) == 1560);
static_assert(offsetof(LiveInfoLayout, peer_uid) == 2080);
static_assert(offsetof(LiveInfoLayout, peer_cid) == 2340);
static_assert(offsetof(LiveInfoLayout, verify_key) == 2600);
static_assert(sizeof(LiveInfoLayout) == 2860);

// A shared block with its two events; the events' names end in "REvent" and "WEvent".
struct BlockNames {
  const char* block;
  const char* read_event;
  const char* write_event;
  size_t size;
};

inline constexpr BlockNames kDMShareData{"QRDMShareData", "QRDMShareDataREvent",
                                         "QRDMShareDataWEvent", sizeof(DMShareLayout)};
inline constexpr BlockNames kLiveInfoShareData{"QRLiveInfoShareData", "QRLiveInfoShareDataREvent",
                                               "QRLiveInfoShareDataWEvent", sizeof(LiveInfoLayout)};

}  // namespace qr::broadcaster
