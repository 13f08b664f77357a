// The short-lived workers of the co-streaming list and the PK pane: the refusal of an
// invitation, the two close requests and the one-time restore query. Each runs on a
// thread of its own that nobody waits for; it holds what it uses (shared), so it may
// outlive the window, and its messages to a window that is gone are answered 0.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "qrtvassit/broadcaster/lian_mai_list.h"
#include "qrtvassit/broadcaster/pk_state.h"
#include "qrtvassit/chat/chat_context.h"

namespace qr::broadcaster {

// The refusal of the invitation with `verify_key`: the request, then 9025 "已拒绝"
// (status not 0) or "请求已失效" (status 0) for the entry that has the key by then. No
// answer or no JSON: the entry stays open. The entry is looked up and its change sent
// under the dispatcher lock, so no invitation arriving meanwhile moves it.
bool StartRefusal(std::shared_ptr<chat::ChatContext> context, std::shared_ptr<LianMaiList> list,
                  std::string verify_key);

enum class PkPhase { kPk, kPunishment };
// ClosePK or ClosePunishTime with the PK's order id and opponent room as they are now.
bool StartClose(PkPhase phase, std::shared_ptr<chat::ChatContext> context, std::shared_ptr<PkState> pk);

// Once after start-up: waits until the push connection is up (every 10 ms, until
// `stop` is set), asks for the room's running PK, stores what it restores in `pk` and
// sends 9034 with the case; with no PK running it posts 7024 (11) to the broadcaster.
bool StartPkRestore(std::shared_ptr<chat::ChatContext> context, std::shared_ptr<PkState> pk,
                    std::shared_ptr<std::atomic<bool>> stop);

// The restore's work after the wait, on the calling thread (tests); `now` in seconds
// since 1970-01-01 UTC.
void RestorePk(chat::ChatContext& context, PkState& pk, int64_t now);

}  // namespace qr::broadcaster
