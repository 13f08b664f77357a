// A host window reached from another process: the messages it declared arrive in its
// map and the sender gets the result; undeclared ones are dropped.
#include "tests/common/dui/dui_fixture.h"
#include "tests/common/win/peer_process.h"

using namespace qr;

namespace {

// Answers every message at or above WM_USER with 100 plus wparam and records it. Lower messages go
// to the base class.
class SettingsListener : public dui::SHostWnd {
 public:
  bool ProcessWindowMessage(uint32_t msg, win::WPARAM wparam, win::LPARAM lparam,
                            win::LRESULT& result) override {
    if (msg >= win::WM_USER) {
      received.push_back(msg);
      result = static_cast<win::LRESULT>(100 + wparam);
      return true;
    }
    return dui::SHostWnd::ProcessWindowMessage(msg, wparam, lparam, result);
  }
  std::vector<uint32_t> received;
};

class CrossProcessTest : public duitest::DuiTest {};

TEST_F(CrossProcessTest, DeclaredMessagesFromAnotherProcessReachTheMap) {
  SettingsListener host;
  // Only these two message numbers are accepted from other processes.
  host.SetAcceptedFromOtherProcesses({3030, 3033});
  ASSERT_TRUE(host.CreateFromXml(R"(<window title="barrageWindow" width="100" height="100"/>)"));
  const std::string hwnd = std::to_string(host.GetHwnd());

  qrtest::PeerProcess peer({"window", "PeerClass", "peer", ""});
  ASSERT_TRUE(peer.WaitFor("hwnd"));
  // The final received list holds only 3030 and 3033, which shows this post never reached the map.
  peer.WriteLine("post " + hwnd + " 9035 0 0");  // not declared: dropped
  peer.WriteLine("send " + hwnd + " 3030 5 1");
  ASSERT_TRUE(duitest::PumpUntil([&] { return !host.received.empty(); }));
  const auto result = peer.WaitFor("result");
  ASSERT_TRUE(result);
  // The send carried wparam 5, so the listener returned 100 + 5.
  EXPECT_EQ(*result, "105");

  peer.WriteLine("post " + hwnd + " 3033 0 0");
  ASSERT_TRUE(duitest::PumpUntil([&] { return host.received.size() == 2; }));
  EXPECT_EQ(host.received, (std::vector<uint32_t>{3030, 3033}));
  peer.WriteLine("quit");
  EXPECT_TRUE(peer.WaitFor("bye"));
}

}  // namespace
