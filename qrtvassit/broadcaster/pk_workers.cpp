/*
 * Runs the blocking network steps of the co-streaming list and the PK pane on detached threads.
 * Each lambda owns shared pointers to what it uses and reports back to the window by message. The
 * refusal and the restore take the dispatcher lock before touching shared state.
 */
#include "qrtvassit/broadcaster/pk_workers.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "qrtvassit/broadcaster/broadcaster_window.h"
#include "qrtvassit/broadcaster/co_streaming_messages.h"
#include "qrtvassit/broadcaster/pk_requests.h"
#include "qrtvassit/broadcaster/pk_restore.h"
#include "qrtvassit/push/barrage_thread.h"

namespace qr::broadcaster {
namespace {

template <typename Fn>
bool StartDetached(Fn&& fn) {
  try {
    std::thread(std::forward<Fn>(fn)).detach();
    return true;
  } catch (const std::exception&) {
    // std::thread throws std::system_error when no thread can be started, and the caller then gets
    // false.
    return false;  // no thread to be had: the step is skipped, as a failed request would be
  }
}

}  // namespace

bool StartRefusal(std::shared_ptr<chat::ChatContext> context, std::shared_ptr<LianMaiList> list,
                  std::string verify_key) {
  return StartDetached([context = std::move(context), list = std::move(list), key = std::move(verify_key)] {
    LianMaiItem item;
    // Read before the request, which runs without the lock.
    list->GetByVerifyKey(key, item);  // an entry gone meanwhile: empty uid and cid
    const std::optional<int64_t> status = RefuseInvitation(item.cid, item.uid, key);
    if (!status) return;
    std::lock_guard guard(context->dispatcher_lock);
    // Looked up again under the lock, because the entry's index may have shifted, or the entry may
    // be gone, while the request ran. A missing entry sends nothing.
    const int32_t index = list->FindByVerifyKey(key);
    if (index < 0) return;
    const StateChange kind = *status != 0 ? StateChange::kRefused : StateChange::kExpired;
    StateChangeMessage::Send(context->window.load(), static_cast<win::WPARAM>(kind), index);
  });
}

bool StartClose(PkPhase phase, std::shared_ptr<chat::ChatContext> context, std::shared_ptr<PkState> pk) {
  return StartDetached([phase, context = std::move(context), pk = std::move(pk)] {
    // Read when the thread runs, not when StartClose was called.
    const std::string order_id = pk->order_id();
    const std::string opponent_room = pk->opponent_room();
    const int32_t uid = context->room.uid();
    if (phase == PkPhase::kPk) ClosePK(order_id, opponent_room, uid);
    else ClosePunishTime(order_id, opponent_room, uid);
  });
}

void RestorePk(chat::ChatContext& context, PkState& pk, int64_t now) {
  const std::optional<Json::Value> answer = FetchConmicInfo(context.room.cid());
  if (!answer) return;
  const RestorePlan plan = PlanRestore(*answer, now);
  if (plan.which == RestoreCase::kNoPk) {
    PostToBroadcaster(qrba::kMsgToBroadcasterPk, kPkIsOver);
    return;
  }
  if (plan.which == RestoreCase::kNone) return;
  std::lock_guard guard(context.dispatcher_lock);  // ordered with the PK messages
  pk.Store(plan.fields);
  // SendMessage waits for the window to handle the restore, so the store and that handling both
  // happen while the dispatcher lock is held.
  win::SendMessage(context.window.load(), qrba::kMsgPkRestore, static_cast<win::WPARAM>(plan.which), 0);
}

bool StartPkRestore(std::shared_ptr<chat::ChatContext> context, std::shared_ptr<PkState> pk,
                    std::shared_ptr<std::atomic<bool>> stop) {
  return StartDetached([context = std::move(context), pk = std::move(pk), stop = std::move(stop)] {
    // Checks stop on every 10 ms round and once more after the connection is up, so a shutdown
    // during the wait skips the query.
    while (!qrba::PushConnected().load()) {
      if (stop->load()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (stop->load()) return;
    RestorePk(*context, *pk, static_cast<int64_t>(std::time(nullptr)));
  });
}

}  // namespace qr::broadcaster
