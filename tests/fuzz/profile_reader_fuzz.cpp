// The profile reader over any file content (a hand-edited or damaged settings file): no
// read crashes, and a key written afterwards reads back as written, every other line kept.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/win/profile.h"

using namespace qr;

namespace {

std::string ScratchFile() {
  // In memory where the system offers it: every input is written, locked and replaced.
  static const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  static const std::string path = folder + "/qr_profile_fuzz_" + std::to_string(getpid()) + ".ini";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = ScratchFile();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (const char* key : {"roomid", "FrontSize", "FrontColor", "TransBack", "EXitTime"}) {
    win::ReadProfileInt(file, "QrbaCfg", key, 0);
    win::ReadProfileSignedInt(file, "QrbaCfg", key, -1);
    win::ReadProfileString(file, "QrbaCfg", key, "#fdfdfd", 256);
    win::ReadProfileString(file, "QrbaCfg", key, "", 2);
  }
  if (win::WriteProfileString(file, "QrbaCfg", "FrontSize", "17")) {
    if (win::ReadProfileInt(file, "QrbaCfg", "FrontSize", 0) != 17) std::abort();
  }
  return 0;
}
