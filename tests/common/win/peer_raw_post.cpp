// Sends one post frame straight to a window socket, optionally as another user: the
// effective uid (what SO_PEERCRED reports) becomes `uid`, while file access stays
// root's so the private socket can still be opened.
#include <sys/fsuid.h>
#include <unistd.h>

#include <string>

#include "common/win/window_ipc_frame.h"
#include "common/win/window_ipc_socket.h"
#include "tests/common/win/peer_modes.h"

using namespace qr;

namespace peer {

using namespace win::detail;

int RunRawPost(const std::vector<std::string>& args) {
  if (args.size() < 3) return 2;
  if (args.size() > 3) {
    const uid_t uid = static_cast<uid_t>(std::stoul(args[3]));
    if (setresuid(uid, uid, 0) != 0) return 3;
    setfsuid(0);
    if (geteuid() != uid) return 3;
  }
  UniqueFd fd;
  if (ConnectUnix(args[0], &fd) != ConnectResult::kConnected) {
    Say("no-connect");
    return 0;
  }
  MessageRequest request{std::stoull(args[1]), static_cast<uint32_t>(std::stoul(args[2])), 1, 2};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  char header[kFrameHeaderSize];
  if (!WriteAll(fd.get(), EncodeFrame(FrameKind::kPost, EncodeMessage(request)), deadline) ||
      !ReadExact(fd.get(), header, sizeof(header), deadline)) {
    Say("no-answer");
    return 0;
  }
  Say("answer");
  return 0;
}

}  // namespace peer
