/*
 * Tests windows reached across processes. A PeerProcess child registers a window (class, title and
 * a comma list of message ids it accepts from other processes) and prints its handle. This process
 * then finds it, posts and sends to it, and reads its title, visibility and rectangle; in other
 * tests the peer sends to a RecordingWindow here. The tests also cover killed and stopped peers, a
 * send that is never answered, two processes sending to each other, a peer of another uid, and
 * malformed frames written straight onto a window socket.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "common/win/window_ipc_frame.h"
#include "common/win/window_ipc_socket.h"
#include "common/win/window_messages.h"
#include "support/test_env.h"
#include "tests/common/win/peer_process.h"
#include "tests/common/win/window_fixture.h"

using namespace qr;

namespace {

using qrtest::PeerProcess;
using qrtest::RecordingWindow;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class WindowIpc : public ::testing::Test {
 protected:
  qrtest::ScopedHome home_;
};

// Waits for the peer's "hwnd" line and parses it as a decimal handle; 0 if no line came.
win::HWND PeerWindow(PeerProcess& peer) {
  auto line = peer.WaitFor("hwnd");
  return line ? std::stoull(*line) : 0;
}

// Builds a peer command such as "send H 3030 0 2", where H is the handle in decimal.
std::string Command(const char* verb, win::HWND hwnd, uint32_t msg, win::WPARAM w, win::LPARAM l) {
  return std::string(verb) + " " + std::to_string(hwnd) + " " + std::to_string(msg) + " " +
         std::to_string(w) + " " + std::to_string(l);
}

TEST_F(WindowIpc, FindPostAndSendReachAWindowOfAnotherProcess) {
  PeerProcess peer({"window", "OBSWindowClass", "QuorinToolWnd", "4024,41032"});
  const win::HWND hwnd = PeerWindow(peer);
  ASSERT_NE(hwnd, 0u);
  // The upper 32 bits of a handle carry the owning process's pid.
  EXPECT_EQ(static_cast<pid_t>(hwnd >> 32), peer.pid());
  EXPECT_EQ(win::FindWindow("OBSWindowClass", "QuorinToolWnd"), hwnd);
  // The class match ignores case, and a nullopt title matches any title.
  EXPECT_EQ(win::FindWindow("obswindowclass", std::nullopt), hwnd);
  EXPECT_EQ(win::FindWindow("OBSWindowClass", "Other"), 0u);
  EXPECT_TRUE(win::IsWindow(hwnd));
  EXPECT_EQ(win::GetWindowTitle(hwnd), "QuorinToolWnd");

  EXPECT_TRUE(win::PostMessage(hwnd, 4024, 7, 0));
  EXPECT_EQ(peer.WaitFor("got"), "4024 7 0");
  EXPECT_EQ(win::SendMessage(hwnd, 41032, 2, 1), 3);
  EXPECT_EQ(peer.WaitFor("got"), "41032 2 1");

  // Not declared by the window: handed over (a post never waits for the peer) and
  // dropped there, so the next message it handles is the 4024.
  EXPECT_TRUE(win::PostMessage(hwnd, 6024, 1, 0));
  // WM_CLOSE is not declared either, so the send answers 0 without reaching the peer's handler.
  EXPECT_EQ(win::SendMessage(hwnd, win::WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(win::PostMessage(hwnd, 4024, 8, 0));
  EXPECT_EQ(peer.WaitFor("got"), "4024 8 0");

  // The peer's window starts hidden. The "place" command shows it with the given left, top, right
  // and bottom.
  EXPECT_FALSE(win::IsWindowVisible(hwnd));
  peer.WriteLine("place 1000 80 1800 700");
  ASSERT_TRUE(peer.WaitFor("placed"));
  EXPECT_TRUE(win::IsWindowVisible(hwnd));
  EXPECT_EQ(win::GetWindowRect(hwnd), (win::Rect{1000, 80, 1800, 700}));

  peer.WriteLine("title Renamed");
  ASSERT_TRUE(peer.WaitFor("titled"));
  EXPECT_EQ(win::FindWindow("OBSWindowClass", "QuorinToolWnd"), 0u);
  EXPECT_EQ(win::FindWindow(std::nullopt, "Renamed"), hwnd);

  peer.WriteLine("quit");
  ASSERT_TRUE(peer.WaitFor("bye"));
  auto status = peer.Wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;  // no leak reported
  // Once the peer has exited, its window is neither found nor reachable by handle.
  EXPECT_EQ(win::FindWindow(std::nullopt, "Renamed"), 0u);
  EXPECT_FALSE(win::IsWindow(hwnd));
  EXPECT_FALSE(win::PostMessage(hwnd, 4024, 9, 0));
}

TEST_F(WindowIpc, AKilledProcessIsNotFoundAndItsSocketIsCleanedUp) {
  PeerProcess peer({"window", "Gone", "gone", "1025"});
  const win::HWND hwnd = PeerWindow(peer);
  ASSERT_NE(hwnd, 0u);
  // The socket path depends only on the owning pid.
  const std::string socket = win::detail::WindowSocketPath(peer.pid());
  ASSERT_TRUE(qrtest::FileExists(socket));
  peer.Kill(SIGKILL);
  ASSERT_TRUE(peer.Wait());
  EXPECT_TRUE(qrtest::FileExists(socket));  // nobody could remove it

  // The dead peer's socket file remains but nobody listens on it. All three calls must come back
  // within 1.5 s, and one of them removes the leftover file.
  const auto start = Clock::now();
  EXPECT_EQ(win::FindWindow("Gone", "gone"), 0u);
  EXPECT_EQ(win::SendMessage(hwnd, 1025, 1, 1), 0);
  EXPECT_FALSE(win::PostMessage(hwnd, 1025, 1, 1));
  EXPECT_LT(Clock::now() - start, milliseconds(1500));
  EXPECT_FALSE(qrtest::FileExists(socket));
}

TEST_F(WindowIpc, StoppedPeersCostLookupsAndPostsMillisecondsNotSeconds) {
  PeerProcess stopped1({"window", "Other", "one", "1025"});
  PeerProcess stopped2({"window", "Other", "two", "1025"});
  PeerProcess live({"window", "OBSWindowClass", "QuorinToolWnd", "4024"});
  const win::HWND first = PeerWindow(stopped1);
  ASSERT_NE(PeerWindow(stopped2), 0u);
  const win::HWND wanted = PeerWindow(live);
  ASSERT_NE(wanted, 0u);
  // Stopped peers keep their sockets open but cannot answer. Lookups and posts must give up on
  // them quickly and still reach the live peer.
  stopped1.Kill(SIGSTOP);
  stopped2.Kill(SIGSTOP);

  auto start = Clock::now();
  EXPECT_EQ(win::FindWindow("OBSWindowClass", "QuorinToolWnd"), wanted);
  EXPECT_EQ(win::FindWindow("Other", "nobody"), 0u);
  // A post to a stopped peer still reports success.
  EXPECT_TRUE(win::PostMessage(first, 1025, 1, 0));
  EXPECT_TRUE(win::PostMessage(wanted, 4024, 5, 0));
  EXPECT_LT(Clock::now() - start, milliseconds(1500));  // was 4 s per lookup, 2 s per post
  EXPECT_EQ(live.WaitFor("got"), "4024 5 0");

  // The post to the stopped peer was kept for it.
  stopped1.Kill(SIGCONT);
  EXPECT_EQ(stopped1.WaitFor("got"), "1025 1 0");
  // The second peer is resumed too, so it does not stay stopped past the test.
  stopped2.Kill(SIGCONT);
}

TEST_F(WindowIpc, ASendThatIsNeverAnsweredYieldsZeroAfterTheLimit) {
  // The peer declares 32767 (0x7FFF), the message sent below.
  PeerProcess peer({"window", "Stuck", "stuck", "32767"});
  const win::HWND hwnd = PeerWindow(peer);
  ASSERT_NE(hwnd, 0u);
  const auto start = Clock::now();
  EXPECT_EQ(win::SendMessage(hwnd, 0x7FFF, 1, 1), 0);
  const auto waited = Clock::now() - start;
  // The send must wait at least the limit, and return no later than 3 s after it.
  EXPECT_GE(waited, milliseconds(win::kCrossProcessSendLimitMs));
  EXPECT_LT(waited, milliseconds(win::kCrossProcessSendLimitMs + 3000));
  EXPECT_EQ(peer.WaitFor("got"), "32767 1 1");  // it did arrive; the handler hangs
}

TEST_F(WindowIpc, AnotherProcessReachesOnlyTheMessagesThisWindowDeclared) {
  // Here the window lives in this process and the peer is the sender; only 3030, 3033 and 5033 are
  // declared. 3030 answers 40 + lparam, so lparam 2 gives the "result 42" below; undeclared sends
  // get "result 0".
  RecordingWindow window(
      "RERozivud", "barrageWindow",
      [](uint32_t msg, win::WPARAM, win::LPARAM l) -> win::LRESULT { return msg == 3030 ? 40 + l : 0; },
      {3030, 3033, 5033});
  // The empty fourth argument means the peer's own window declares no messages.
  PeerProcess peer({"window", "P", "p", ""});
  ASSERT_NE(PeerWindow(peer), 0u);

  struct Case {
    const char* verb;
    uint32_t msg;
    win::LPARAM lparam;
    std::string reply;
  };
  // A post is handed over without waiting for this process, so the peer hears "posted"
  // for undeclared ones too; the counts below show they were dropped here.
  const Case cases[] = {
      {"send", 3030, 2, "result 42"}, {"post", 5033, 0, "posted 1"}, {"send", 3033, 0, "result 0"},
      {"send", 6024, 1234, "result 0"}, {"post", 1324, 99, "posted 1"}, {"post", 0x7FFF, 0, "posted 1"},
  };
  for (const auto& c : cases) {
    peer.WriteLine(Command(c.verb, window.hwnd(), c.msg, 0, c.lparam));
    // NextLine reads the peer's very next output line, so each reply is matched to its own
    // command.
    auto line = peer.NextLine();
    EXPECT_EQ(line, c.reply) << c.verb << " " << c.msg;
  }
  // Posts are handled after the reply, so the test first waits for the one declared post, 5033,
  // before checking the counts.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.count(5033) == 1; }));
  EXPECT_EQ(window.count(3030), 1u);
  EXPECT_EQ(window.count(3033), 1u);
  EXPECT_EQ(window.count(6024), 0u);
  EXPECT_EQ(window.count(1324), 0u);
  EXPECT_EQ(window.count(0x7FFF), 0u);
  // Every message from another process ran on the window's own loop thread.
  for (const auto& h : window.handled()) EXPECT_EQ(h.thread, window.owner());
}

TEST_F(WindowIpc, ProcessesSendingToEachOtherDoNotDeadlock) {
  RecordingWindow window(
      "Mine", "mine",
      [](uint32_t, win::WPARAM w, win::LPARAM) -> win::LRESULT { return static_cast<win::LRESULT>(w) * 10; },
      {5001});
  PeerProcess peer({"window", "Theirs", "theirs", "5000"});
  const win::HWND theirs = PeerWindow(peer);
  ASSERT_NE(theirs, 0u);
  // From the window's own thread: the peer's handler sends back to this window while
  // this thread waits for the peer.
  win::LRESULT result = 0;
  // Here this thread is blocked in SendMessage while the peer's handler sends 5001 back to this
  // window. The result arrives only if that nested send is served during the wait; the count below
  // shows it was handled once.
  window.thread().Invoke([&] {
    result = win::SendMessage(theirs, 5000, 4, static_cast<win::LPARAM>(window.hwnd()));
  });
  EXPECT_EQ(result, 41);
  EXPECT_EQ(window.count(5001), 1u);
}

TEST_F(WindowIpc, APeerOfAnotherUserIsRefused) {
  if (getuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  RecordingWindow window("C", "T", nullptr, {1025});
  // The socket is per process, so this path reaches every window registered here.
  const std::string socket = win::detail::WindowSocketPath(getpid());
  const std::string hwnd = std::to_string(window.hwnd());

  // With a trailing uid, raw-post connects as uid 65534 and gets no answer. Without it, the same
  // command is answered and the message is handled exactly once.
  PeerProcess stranger({"raw-post", socket, hwnd, "1025", "65534"});
  EXPECT_EQ(stranger.NextLine(), "no-answer");
  PeerProcess same_user({"raw-post", socket, hwnd, "1025"});
  EXPECT_EQ(same_user.NextLine(), "answer");
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.count(1025) == 1; }));
  EXPECT_EQ(window.count(1025), 1u);
}

// True when the server closes the connection without writing anything.
bool ClosedWithoutReply(int fd) {
  pollfd p{fd, POLLIN, 0};
  // Waits up to 10 s. A timeout, a poll error or a received byte all count as not closed without a
  // reply.
  if (poll(&p, 1, 10000) <= 0) return false;
  char c;
  return recv(fd, &c, 1, 0) == 0;
}

TEST_F(WindowIpc, MalformedFramesAreDroppedAndTheServerCarriesOn) {
  using namespace win::detail;
  RecordingWindow window("C", "T", nullptr, {1025});
  const std::string socket = WindowSocketPath(getpid());
  // A valid post frame for message 1025 to our window; every case below is derived from it.
  const std::string body = EncodeMessage(MessageRequest{window.hwnd(), 1025, 1, 2});
  const std::string valid = EncodeFrame(FrameKind::kPost, body);

  // Returns a copy of the valid frame with one byte replaced.
  auto with_byte = [&](size_t at, char value) {
    std::string frame = valid;
    frame[at] = value;
    return frame;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"wrong magic", with_byte(0, 'X')},
      {"wrong version", with_byte(4, 9)},
      {"unknown kind", with_byte(6, 42)},
      {"a reply as request", EncodeFrame(FrameKind::kReply, body)},
      {"oversized body", with_byte(10, 0x7F)},
      {"short body", EncodeFrame(FrameKind::kPost, body.substr(1))},
      {"truncated", valid.substr(0, valid.size() - 3)},
      {"garbage", std::string(64, '\xff')},
  };
  for (const auto& c : cases) {
    UniqueFd fd;
    ASSERT_EQ(ConnectUnix(socket, &fd), ConnectResult::kConnected);
    ASSERT_TRUE(WriteAll(fd.get(), c.bytes, Clock::now() + std::chrono::seconds(5)));
    // Half-closing the write side tells the server that no more bytes will come, so a truncated
    // frame ends instead of waiting for the rest.
    shutdown(fd.get(), SHUT_WR);
    // Every case uses the same server, so it must keep accepting after each dropped frame.
    EXPECT_TRUE(ClosedWithoutReply(fd.get())) << c.what;
  }
  // The valid frame afterwards gets a reply header, and the message is handled once, which shows
  // the server carried on.
  UniqueFd fd;
  ASSERT_EQ(ConnectUnix(socket, &fd), ConnectResult::kConnected);
  ASSERT_TRUE(WriteAll(fd.get(), valid, Clock::now() + std::chrono::seconds(5)));
  char header[kFrameHeaderSize];
  EXPECT_TRUE(ReadExact(fd.get(), header, sizeof(header), Clock::now() + std::chrono::seconds(10)));
  ASSERT_TRUE(qrtest::WaitUntil([&] { return window.count(1025) == 1; }));
  EXPECT_EQ(window.count(1025), 1u);
}

}  // namespace
