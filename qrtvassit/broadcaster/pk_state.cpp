/*
 * Keeps the running PK's fields behind one mutex, so push handlers and the window thread can store
 * and read them from different threads. Each method holds the lock only to copy, store or step
 * fields, and a countdown method builds its text from the value it has just set under that same
 * lock. Snapshot and Store move the whole PkFields at once, as a restore does.
 */
#include "qrtvassit/broadcaster/pk_state.h"

#include <algorithm>
#include <limits>

#include "qrtvassit/broadcaster/pk_texts.h"

namespace qr::broadcaster {
namespace {

// A countdown never wraps around: counting on below the smallest value stays there.
int32_t OneLess(int32_t seconds) {
  // Saturates at INT32_MIN, because seconds - 1 there would be signed overflow.
  return seconds == std::numeric_limits<int32_t>::min() ? seconds : seconds - 1;
}

}  // namespace

PkFields PkState::Snapshot() const {
  std::lock_guard guard(lock_);
  // Returned by value, so the caller reads its copy without the lock.
  return fields_;
}

void PkState::Store(const PkFields& fields) {
  std::lock_guard guard(lock_);
  fields_ = fields;
}

void PkState::BeginPk(int32_t pk_seconds, std::u16string own_name, std::u16string opponent_name,
                      std::string order_id, std::string opponent_room) {
  std::lock_guard guard(lock_);
  fields_.pk_seconds = pk_seconds;
  fields_.own_name = std::move(own_name);
  fields_.opponent_name = std::move(opponent_name);
  fields_.order_id = std::move(order_id);
  fields_.opponent_room = std::move(opponent_room);
  // A new PK starts with both scores at "0". The start and punishment seconds are left as they
  // were.
  fields_.own_score = u"0";
  fields_.opponent_score = u"0";
}

void PkState::SetOwnScore(std::u16string score) {
  std::lock_guard guard(lock_);
  fields_.own_score = std::move(score);
}

void PkState::SetOpponentScore(std::u16string score) {
  std::lock_guard guard(lock_);
  fields_.opponent_score = std::move(score);
}

void PkState::SetPunishSeconds(int32_t seconds) {
  std::lock_guard guard(lock_);
  fields_.punish_seconds = seconds;
}

std::string PkState::order_id() const {
  std::lock_guard guard(lock_);
  return fields_.order_id;
}

std::string PkState::opponent_room() const {
  std::lock_guard guard(lock_);
  return fields_.opponent_room;
}

std::u16string PkState::BeginStartCountdown() {
  std::lock_guard guard(lock_);
  fields_.start_seconds = kStartSeconds;
  return StartCountdownText(fields_.start_seconds);
}

CountdownStep PkState::TickStart() {
  std::lock_guard guard(lock_);
  fields_.start_seconds = OneLess(fields_.start_seconds);
  // The phase ends at 1, not 0. From kStartSeconds 3 the ticks show 02 and then 01, and that
  // second tick reports the end.
  return {StartCountdownText(fields_.start_seconds), fields_.start_seconds <= 1};
}

CountdownStep PkState::TickPk() {
  std::lock_guard guard(lock_);
  fields_.pk_seconds = OneLess(fields_.pk_seconds);
  return {PkCountdownText(fields_.pk_seconds), fields_.pk_seconds <= 0};
}

std::u16string PkState::BeginPunishment() {
  std::lock_guard guard(lock_);
  // Unlike the tick methods, this only steps and formats and reports no end. A punishment starting
  // at 1 second shows 00:00 here and ends on the next TickPunish.
  fields_.punish_seconds = OneLess(fields_.punish_seconds);
  return PunishCountdownText(fields_.punish_seconds);
}

CountdownStep PkState::TickPunish() {
  std::lock_guard guard(lock_);
  fields_.punish_seconds = OneLess(fields_.punish_seconds);
  return {PunishCountdownText(fields_.punish_seconds), fields_.punish_seconds <= 0};
}

std::u16string PkState::StartText() const {
  std::lock_guard guard(lock_);
  return StartCountdownText(fields_.start_seconds);
}

std::u16string PkState::PkText() const {
  std::lock_guard guard(lock_);
  return PkCountdownText(fields_.pk_seconds);
}

std::u16string PkState::PunishText() const {
  std::lock_guard guard(lock_);
  return PunishCountdownText(fields_.punish_seconds);
}

}  // namespace qr::broadcaster
