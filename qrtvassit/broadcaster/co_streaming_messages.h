// The records the co-streaming and PK handlers hand to the barrage window, and the
// typed senders of the messages that carry them (numbers in barrage_messages.h).
#pragma once

#include <cstdint>
#include <string>

#include "qrtvassit/broadcaster/lian_mai_list.h"
#include "qrtvassit/push/barrage_messages.h"

namespace qr::broadcaster {

// One PK invitation, from the dispatcher's worker to the dialog.
struct PKInvitation {
  std::string avatar_path;  // UTF-8 path; empty: no picture
  std::u16string name;
  std::u16string tip;
  std::string uid;
  std::string pk_order;
};

// 9024 (sent): insert a copy of the invitation at the top.
using InvitationMessage = qrba::SentPointer<qrba::kMsgCoStreamingInvite, LianMaiItem>;
// 9025 (sent): wParam the StateChange kind, lParam the item index or 0.
using StateChangeMessage = qrba::SentPointer<qrba::kMsgCoStreamingState, int32_t>;
// 9027 (posted): the dialog's record, freed by the handler.
using PkInvitationMessage = qrba::PostedOwned<qrba::kMsgPkInvite, PKInvitation>;
// 9032 (posted): the result text, freed by the handler.
using PkResultMessage = qrba::PostedOwned<qrba::kMsgPkResult, std::u16string>;

// wParam of 7024 to the broadcaster program: the peer refused the streamer's PK, a PK
// has started, a PK is over.
inline constexpr win::WPARAM kPkRefusedByPeer = 9;
inline constexpr win::WPARAM kPkHasStarted = 10;
inline constexpr win::WPARAM kPkIsOver = 11;

// The PK invitation dialog's top-level window: the assistant's host class and this title.
inline constexpr char kPkWindowTitle[] = "PKWindow";
inline constexpr char kAssistantHostClass[] = "RERozivud";

}  // namespace qr::broadcaster
