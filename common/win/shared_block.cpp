/*
 * Maps a named file in the private runtime folder as shared memory, taking its name through
 * NameHold so the file disappears with its last holder. Open does all its setup inside the guarded
 * callback: the first holder removes any stale file and creates a fresh one of `size` bytes, while
 * later holders open the existing file and map its full length. A failure after creating the file
 * unlinks it, and the destructor unmaps the block and then unlinks the file when it was the last
 * holder.
 */
#include "common/win/shared_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/win/unique_fd.h"

namespace qr::win {

std::unique_ptr<SharedBlock> SharedBlock::OpenOrCreate(const std::string& name, size_t size) {
  return Open("block", name, size, true);
}

std::unique_ptr<SharedBlock> SharedBlock::OpenExisting(const std::string& name, size_t min_size) {
  return Open("block", name, min_size, false);
}

std::unique_ptr<SharedBlock> SharedBlock::Open(const std::string& kind, const std::string& name,
                                               size_t size, bool create,
                                               const std::function<bool(void*)>& initialize) {
  const std::string path = detail::SharedObjectPath(kind, name);
  if (path.empty() || (create && size == 0)) return nullptr;
  std::unique_ptr<SharedBlock> block(new SharedBlock);
  auto hold = detail::NameHold::Acquire(kind, name, [&](bool no_other_holder) {
    detail::UniqueFd fd;
    if (no_other_holder) {
      // Whatever is left under the name belongs to holders that are gone.
      unlink(path.c_str());
      // With no live holder, any leftover file is stale, so opening an existing block fails
      // instead of reusing it.
      if (!create) return false;
      fd.Reset(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
      if (!fd.valid()) return false;
      if (ftruncate(fd.get(), static_cast<off_t>(size)) != 0) {
        unlink(path.c_str());
        return false;
      }
      block->created_ = true;
    } else {
      fd.Reset(open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
      struct stat st {};
      if (!fd.valid() || fstat(fd.get(), &st) != 0 || static_cast<size_t>(st.st_size) < size ||
          st.st_size == 0) {
        return false;
      }
      // The whole file is mapped, so a holder asking for 16 bytes of a 64-byte block maps all 64.
      size = static_cast<size_t>(st.st_size);
    }
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (data == MAP_FAILED) {
      if (block->created_) unlink(path.c_str());
      return false;
    }
    block->data_ = data;
    block->size_ = size;
    if (block->created_ && initialize && !initialize(data)) {
      unlink(path.c_str());
      return false;
    }
    return true;
  });
  // A failed callback may already have mapped the file; NameHold has given up the name, so only
  // the mapping is undone here.
  if (!hold) {
    if (block->data_) munmap(block->data_, block->size_);
    block->data_ = nullptr;  // the destructor has nothing left to do
    return nullptr;
  }
  block->hold_ = std::move(*hold);
  block->path_ = path;
  return block;
}

SharedBlock::~SharedBlock() {
  if (data_) munmap(data_, size_);
  hold_.Release([this](bool last_holder) {
    if (last_holder) unlink(path_.c_str());
  });
}

}  // namespace qr::win
