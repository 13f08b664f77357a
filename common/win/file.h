// A plain file handle: open with an access mode and a creation disposition, write,
// flush to disk, close. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qr::win {

class File {
 public:
  // Creation dispositions, with their classic numeric values.
  enum class Disposition : uint32_t {
    kCreateNew = 1,         // fails when the file exists
    kCreateAlways = 2,      // creates or empties
    kOpenExisting = 3,      // fails when the file is missing
    kOpenAlways = 4,        // opens or creates
    kTruncateExisting = 5,  // empties an existing file, fails when missing
  };

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // A closed file when the path cannot be opened this way.
  static File Open(const std::string& path, bool read, bool write, Disposition disposition);

  bool IsOpen() const { return fd_ >= 0; }
  // One write call: the bytes it took (0 on failure), or -1 when the file is not open.
  int64_t Write(const void* bytes, size_t length);
  // Writes everything; false when the file could not take it all (a full disk, say).
  bool WriteAll(const void* bytes, size_t length);
  // Flushes the file's data to disk.
  bool Flush();
  // False when closing reported an error (the last data may not have reached the file).
  bool Close();

 private:
  int fd_ = -1;
};

// Creates the file empty, replacing an existing one; false when it cannot be made.
bool CreateEmptyFile(const std::string& path);

}  // namespace qr::win
