/*
 * Guards one Snapshot with one mutex. Each getter or setter locks it for a single field, while
 * snapshot copies every field under one lock so they are read together.
 */
#include "common/net/room_info.h"

namespace qr::net {

int32_t RoomInfo::cid() const {
  std::lock_guard lock(mutex_);
  return fields_.cid;
}

void RoomInfo::set_cid(int32_t cid) {
  std::lock_guard lock(mutex_);
  fields_.cid = cid;
}

int32_t RoomInfo::uid() const {
  std::lock_guard lock(mutex_);
  return fields_.uid;
}

void RoomInfo::set_uid(int32_t uid) {
  std::lock_guard lock(mutex_);
  fields_.uid = uid;
}

std::u16string RoomInfo::owner_name() const {
  std::lock_guard lock(mutex_);
  return fields_.owner_name;
}

void RoomInfo::set_owner_name(std::u16string name) {
  std::lock_guard lock(mutex_);
  fields_.owner_name = std::move(name);
}

RoomInfo::Snapshot RoomInfo::snapshot() const {
  std::lock_guard lock(mutex_);
  // The copy is made while the lock is held, and the caller then reads it without the lock.
  return fields_;
}

RoomInfo& ProcessRoomInfo() {
  // Never destroyed: a worker still running while the process exits may read it.
  static auto* const room = new RoomInfo;
  return *room;
}

}  // namespace qr::net
