/*
 * Finds the broadcaster program's window by class and title, posts to it, asks it whether it is
 * ready and writes an accepted invitation's three fields into the live-info block. A write takes
 * the block's read and write events, each waited for at most 5000 ms and then reset. After
 * writing, it sets them again in reverse order.
 */
#include "qrtvassit/broadcaster/broadcaster_link.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/win/named_event.h"
#include "common/win/shared_block.h"
#include "qrtvassit/push/barrage_messages.h"

namespace qr::broadcaster {
namespace {

constexpr char kBroadcasterClass[] = "OBSWindowClass";
constexpr char kBroadcasterTitle[] = "QuorinToolWnd";

// Each field is a 260-byte slot: uid at 2080, cid at 2340 (2080 + 260) and verify key at 2600
// (2340 + 260), which ends at 2860, the block's size.
constexpr size_t kLiveInfoSize = 2860;
constexpr size_t kNarrowField = 260;
constexpr size_t kPeerUidOffset = 2080;
constexpr size_t kPeerCidOffset = 2340;
constexpr size_t kVerifyKeyOffset = 2600;
constexpr uint32_t kEventWaitMs = 5000;

// Take: wait (bounded), then reset; whatever the wait gave, the write goes on.
void Take(win::NamedEvent* event) {
  if (!event) return;
  // A timed-out wait still goes on, so an event that is never set delays each write by up to 5 s
  // but does not stop it.
  event->Wait(kEventWaitMs);
  event->Reset();
}

void Give(win::NamedEvent* event) {
  if (event) event->Set();
}

void WriteNarrow(unsigned char* block, size_t offset, const std::string& text) {
  // At most 259 bytes are copied into a zeroed field, so each field ends in a zero byte; a longer
  // text is cut at 259 bytes.
  const size_t n = std::min(text.size(), kNarrowField - 1);
  std::memset(block + offset, 0, kNarrowField);
  std::memcpy(block + offset, text.data(), n);
}

}  // namespace

win::HWND FindBroadcasterWindow() { return win::FindWindow(kBroadcasterClass, kBroadcasterTitle); }

void PostToBroadcaster(uint32_t message, win::WPARAM wparam) {
  if (const win::HWND window = FindBroadcasterWindow()) win::PostMessage(window, message, wparam, 0);
}

bool CheckReadiness(win::HWND barrage_window) {
  const win::HWND broadcaster = FindBroadcasterWindow();
  // No broadcaster window counts as ready.
  if (!broadcaster) return true;
  const win::LRESULT answer = win::SendMessage(broadcaster, to_broadcaster::kReadiness, 0, 0);
  // Answers 1 and 2 share the prompt with wParam 2, and 3 gets wParam 3; any other answer, 0
  // included, is ready.
  if (answer == 1 || answer == 2) {
    win::PostMessage(barrage_window, qrba::kMsgCoStreamingPrompt, 2, 0);
    return false;
  }
  if (answer == 3) {
    win::PostMessage(barrage_window, qrba::kMsgCoStreamingPrompt, 3, 0);
    return false;
  }
  return true;
}

bool WriteAcceptedInvitation(const std::string& uid, const std::string& cid, const std::string& verify_key) {
  std::unique_ptr<win::SharedBlock> block = win::SharedBlock::OpenExisting("QRLiveInfoShareData", kLiveInfoSize);
  if (!block) return false;
  std::unique_ptr<win::NamedEvent> read_event = win::NamedEvent::OpenOrCreate("QRLiveInfoShareDataREvent");
  std::unique_ptr<win::NamedEvent> write_event = win::NamedEvent::OpenOrCreate("QRLiveInfoShareDataWEvent");
  Take(read_event.get());
  Take(write_event.get());
  auto* bytes = static_cast<unsigned char*>(block->data());
  WriteNarrow(bytes, kPeerUidOffset, uid);
  WriteNarrow(bytes, kPeerCidOffset, cid);
  WriteNarrow(bytes, kVerifyKeyOffset, verify_key);
  Give(write_event.get());
  Give(read_event.get());
  return true;
}

}  // namespace qr::broadcaster
