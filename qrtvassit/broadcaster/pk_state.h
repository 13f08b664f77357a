// PKState: the running PK's names, scores, order and the three countdowns (start, PK,
// punishment). Push handlers store into it on the dispatcher's worker; the window
// thread counts the countdowns down on timers 6, 5 and 7 and reads the fields to show
// them. Every field is behind a small lock of its own, held only to copy or store a
// value: the window thread never waits for the dispatcher lock, and the countdowns it
// changes are shared with the workers.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace qr::broadcaster {

struct PkFields {
  int32_t pk_seconds = 0;
  int32_t start_seconds = 0;
  int32_t punish_seconds = 0;
  std::u16string own_name;
  std::u16string opponent_name;
  std::u16string own_score;
  std::u16string opponent_score;
  std::string opponent_room;  // sub_cid of the close requests
  std::string order_id;       // orderid of the close requests
};

// One tick's outcome: the countdown text to show and whether the phase has ended.
struct CountdownStep {
  std::u16string text;
  bool ended = false;
};

class PkState {
 public:
  // Seconds the start countdown shows first.
  static constexpr int32_t kStartSeconds = 3;

  PkFields Snapshot() const;
  // Replaces every field (a PK start or a restore).
  void Store(const PkFields& fields);

  // Push handlers.
  // PK start: the PK length, names, order and opponent room; scores back to "0".
  void BeginPk(int32_t pk_seconds, std::u16string own_name, std::u16string opponent_name,
               std::string order_id, std::string opponent_room);
  void SetOwnScore(std::u16string score);
  void SetOpponentScore(std::u16string score);
  void SetPunishSeconds(int32_t seconds);
  // What the close requests carry.
  std::string order_id() const;
  std::string opponent_room() const;

  // Window thread: the countdowns.
  // 9028: the start countdown from 3.
  std::u16string BeginStartCountdown();
  // Timer 6: one second less; ended at 1 or less (timer 5 takes over).
  CountdownStep TickStart();
  // Timer 5: one second less; ended at 0 or less (the PK is closed).
  CountdownStep TickPk();
  // 9032: one second less, then timer 7 counts on.
  std::u16string BeginPunishment();
  // Timer 7: one second less; ended at 0 or less (the punishment is closed).
  CountdownStep TickPunish();
  // The current text of a phase (restore).
  std::u16string StartText() const;
  std::u16string PkText() const;
  std::u16string PunishText() const;

 private:
  mutable std::mutex lock_;
  PkFields fields_;
};

}  // namespace qr::broadcaster
