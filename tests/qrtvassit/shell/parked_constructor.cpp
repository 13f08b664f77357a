// A library whose constructor parks the thread that loads it: it says so through the
// pipe descriptor named by $QR_PARKED_READY_FD, then sleeps for good, inside dlopen.
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void ParkTheLoadingThread() {
  if (const char* fd = std::getenv("QR_PARKED_READY_FD")) {
    const char ready = 'r';
    [[maybe_unused]] const ssize_t n = write(std::atoi(fd), &ready, 1);
  }
  for (;;) pause();
}

}  // namespace
