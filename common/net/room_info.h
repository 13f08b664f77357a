// The joined room, one record per process: written by the push worker, read by the
// window, the dispatcher and the co-streaming and PK features, so every field is read and
// written under a lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace qr::net {

class RoomInfo {
 public:
  struct Snapshot {
    int32_t cid = 0;
    int32_t uid = 0;
    std::u16string owner_name;
  };

  int32_t cid() const;
  void set_cid(int32_t cid);
  int32_t uid() const;
  void set_uid(int32_t uid);
  std::u16string owner_name() const;
  void set_owner_name(std::u16string name);
  // All fields at one moment.
  Snapshot snapshot() const;

 private:
  mutable std::mutex mutex_;
  Snapshot fields_;
};

// The process's record.
RoomInfo& ProcessRoomInfo();

}  // namespace qr::net
