// Named shared memory blocks of one user: files mapped from the private runtime
// folder, so no other user can create, take or read a name. A name disappears when
// the last process holding it closes it or dies: a block left by a crashed process
// is not found by OpenExisting, and OpenOrCreate makes a fresh, zeroed one.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "common/win/named_object.h"

namespace qr::win {

class SharedBlock {
 public:
  // Null on failure, or when an existing block is smaller than `size` (its holders
  // expect another layout; mapping it would let us write past its end).
  static std::unique_ptr<SharedBlock> OpenOrCreate(const std::string& name, size_t size);
  // Null when no live holder has the block, or it is smaller than `min_size`.
  static std::unique_ptr<SharedBlock> OpenExisting(const std::string& name, size_t min_size);

  ~SharedBlock();  // unmaps and gives the name up
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;

  void* data() const { return data_; }
  size_t size() const { return size_; }
  // True when this open made the block (it was missing or stale).
  bool created() const { return created_; }

  // The same, for other facilities that keep their state in a block of their own kind.
  // `initialize` sets up a block this call creates before anyone else can open it.
  static std::unique_ptr<SharedBlock> Open(const std::string& kind, const std::string& name,
                                           size_t size, bool create,
                                           const std::function<bool(void*)>& initialize = nullptr);

 private:
  SharedBlock() = default;

  detail::NameHold hold_;
  std::string path_;
  void* data_ = nullptr;
  size_t size_ = 0;
  bool created_ = false;
};

}  // namespace qr::win
