// The barrage window's state that the chat core reads and changes. The window owns
// one context and fills it before its workers start; the dispatcher, the gift pane,
// the history and the thanks worker reach the window only through it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "common/net/room_info.h"
#include "common/win/window_messages.h"
#include "qrtvassit/chat/chat_history.h"
#include "qrtvassit/chat/co_streaming_handler.h"
#include "qrtvassit/chat/gift_ledger.h"
#include "qrtvassit/chat/gift_pane_model.h"
#include "qrtvassit/chat/line_observer.h"
#include "qrtvassit/chat/line_queue.h"
#include "qrtvassit/chat/markup.h"

namespace qr::chat {

// Copies of the font size and colour settings; set on the user-interface thread
// (construction, message 3033), read by every line built afterwards.
class DisplayCopies {
 public:
  void Set(int font_size, std::u16string font_colour);
  LineStyle Style() const;

 private:
  mutable std::mutex lock_;
  LineStyle style_;
};

enum class RunMode { kStandalone, kEmbedded };

struct ChatContext {
  // The window passes qrba::IsStandaloneMode() here.
  explicit ChatContext(RunMode mode, net::RoomInfo& room = net::ProcessRoomInfo());
  ChatContext(const ChatContext&) = delete;
  ChatContext& operator=(const ChatContext&) = delete;

  bool embedded() const { return mode == RunMode::kEmbedded; }
  LineStyle Style() const { return display.Style(); }

  const RunMode mode;
  net::RoomInfo& room;

  // The barrage window: 6024 and 6026 are posted here, never waited for.
  std::atomic<win::HWND> window{0};
  // A 6024 is on its way to the window: lines added meanwhile need no post of their own
  // (the window clears this before it reads the history).
  std::atomic<bool> view_update_posted{false};
  // The same for the gift pane (6026 with lParam 0).
  std::atomic<bool> gift_view_update_posted{false};

  DisplayCopies display;
  // The thanks switch; always false in standalone mode.
  std::atomic<bool> thanks_on{false};

  // Serialises line building and appending, queue entries and ledger changes. Holders
  // send messages to the user-interface thread and wait, so no handler there takes it.
  std::mutex dispatcher_lock;

  ChatHistory history;
  GiftPaneModel gift_pane;
  // Set once the window has attached the gift pane's list view; before that no
  // gift item is made (the line queue entry still is).
  std::atomic<bool> gift_pane_attached{false};
  GiftLedger ledger;  // open in embedded mode only

  // The line queues to the broadcaster program (DMChatQueue, DMGiftQueue): filled in
  // embedded mode only, emptied by the broadcaster bridge's writer.
  LineQueue chat_queue;
  LineQueue gift_queue;

  // Co-streaming and PK bodies; ignored while null.
  std::atomic<CoStreamingHandler*> co_streaming{nullptr};
  // Keeps that handler alive for as long as a worker holds this context (a dispatcher
  // still running after shutdown). Set once, before the workers start.
  std::shared_ptr<CoStreamingHandler> co_streaming_owner;

  // Every finished line as parts (the stream overlay); ignored while null. Set before
  // the workers start and never changed afterwards; shared, so a worker that outlives
  // the window's shutdown still finds it.
  std::shared_ptr<LineObserver> line_observer;

  // Bodies that are no JSON object (diagnostics).
  std::atomic<uint64_t> unparsable_bodies{0};
  // Embedded mode: the ledger file could not be opened (corrupt, unreadable); gifts are
  // then neither recorded nor thanked (diagnostics).
  std::atomic<uint64_t> ledger_open_failures{0};
};

}  // namespace qr::chat
