// The records posted to the barrage window (9026, 9027, 9032) are freed by its
// handler. These cases keep them queued until the window closes or its loop ends, so
// no handler ever runs: a record that is not freed then shows up as a leak when the
// test exits under LeakSanitizer.
#include <gtest/gtest.h>

#include <memory>

#include "common/win/message_loop.h"
#include "qrtvassit/broadcaster/co_streaming_messages.h"
#include "support/test_env.h"

using namespace qr;
using namespace qr::broadcaster;

namespace {

// Long enough that each text owns a heap buffer of its own.
std::unique_ptr<std::u16string> Text(const char16_t* text) {
  return std::make_unique<std::u16string>(std::u16string(text) + u" -- a text longer than any inline buffer");
}

// Posts one record of each kind from the window's own thread, so none of them can be
// handled before `then` runs.
void PostAllThen(win::HWND window, const std::function<void()>& then) {
  EXPECT_TRUE(qrba::PromptMessage::Post(window, qrba::kPromptNotLive, Text(qrba::kNotLivePromptText)));
  auto invitation = std::make_unique<PKInvitation>();
  invitation->name = *Text(u"对方主播");
  invitation->tip = *Text(u"邀请你进行PK");
  invitation->uid = std::string(40, '7');
  EXPECT_TRUE(PkInvitationMessage::Post(window, 0, std::move(invitation)));
  EXPECT_TRUE(PkResultMessage::Post(window, 0, Text(u"PK结束")));
  then();
}

class OwnedPosts : public ::testing::TestWithParam<bool> {
 protected:
  qrtest::ScopedHome home_;
};

TEST_P(OwnedPosts, RecordsStillQueuedAreFreedWithoutTheHandler) {
  const bool loop_ends = GetParam();
  win::MessageLoopThread thread;
  int handled = 0;
  win::HWND window = 0;
  ASSERT_TRUE(thread.Invoke([&] {
    win::WindowDefinition definition;
    definition.class_name = "OwnedPostsClass";
    definition.title = "OwnedPosts";
    definition.dispatcher = thread.loop();
    definition.handler = [&](uint32_t msg, win::WPARAM, win::LPARAM lparam) -> win::LRESULT {
      if (msg == qrba::kMsgCoStreamingPrompt) qrba::PromptMessage::Take(lparam);
      if (msg == qrba::kMsgPkInvite) PkInvitationMessage::Take(lparam);
      if (msg == qrba::kMsgPkResult) PkResultMessage::Take(lparam);
      ++handled;
      return 0;
    };
    window = win::RegisterWindow(std::move(definition));
    ASSERT_NE(window, 0u);
    PostAllThen(window, [&] {
      if (loop_ends) {
        thread.loop()->Quit();
      } else {
        win::UnregisterWindow(window);
      }
    });
  }));
  thread.Quit();
  thread.Join();
  if (loop_ends) win::UnregisterWindow(window);
  EXPECT_EQ(handled, 0);
  // A post to a window that is gone fails and frees its record at once.
  EXPECT_FALSE(PkResultMessage::Post(window, 0, Text(u"PK结束")));
}

INSTANTIATE_TEST_SUITE_P(BarrageWindow, OwnedPosts, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "LoopEnds" : "WindowCloses"; });

}  // namespace
