/*
 * Looks the broadcaster window up on every call and posts to it. It turns the answer to the
 * readiness query into a Readiness value and, when not ready, posts the barrage window a prompt
 * carrying its own text.
 */
#include "qrtvassit/broadcaster/broadcaster_window.h"

#include <memory>
#include <string>

#include "qrtvassit/push/barrage_messages.h"

namespace qr::broadcaster {

win::HWND FindBroadcasterWindow() { return win::FindWindow(kBroadcasterClass, kBroadcasterTitle); }

bool PostToBroadcaster(uint32_t message, win::WPARAM wparam) {
  const win::HWND broadcaster = FindBroadcasterWindow();
  // With no window, the result is false and nothing is posted; otherwise the result is whether the
  // post was handed over.
  return broadcaster != 0 && win::PostMessage(broadcaster, message, wparam, 0);
}

Readiness ReadinessFromAnswer(win::LRESULT answer) {
  if (answer == 1 || answer == 2) return Readiness::kCameraNotSetUp;
  if (answer == 3) return Readiness::kNotLive;
  return Readiness::kReady;
}

bool CheckBroadcasterReadiness(win::HWND barrage_window) {
  const win::HWND broadcaster = FindBroadcasterWindow();
  if (broadcaster == 0) return true;
  // SendMessage waits for the broadcaster's answer; any answer outside 1 to 3, 0 included, maps to
  // kReady.
  const Readiness readiness =
      ReadinessFromAnswer(win::SendMessage(broadcaster, qrba::kMsgToBroadcasterReadiness, 0, 0));
  switch (readiness) {
    case Readiness::kReady:
      return true;
    case Readiness::kCameraNotSetUp:
      // The prompt text goes with the post as an owned string.
      qrba::PromptMessage::Post(barrage_window, qrba::kPromptCameraSetUp,
                                std::make_unique<std::u16string>(qrba::kCameraSetUpPromptText));
      return false;
    case Readiness::kNotLive:
      qrba::PromptMessage::Post(barrage_window, qrba::kPromptNotLive,
                                std::make_unique<std::u16string>(qrba::kNotLivePromptText));
      return false;
  }
  // Reached only for a value outside the three enumerators.
  return true;
}

}  // namespace qr::broadcaster
