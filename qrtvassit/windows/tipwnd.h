// CPKAgreeWnd: the PK invitation dialog (layout "XML_PKWND", window "PKWindow"). It
// shows the inviter's picture, name and the PK's description; agree or refuse answers
// the platform (RespondPK, on the window thread) and closes it; the close button, a
// close request (a withdrawn or replaced invitation) and 10 seconds without a click
// close it unanswered, and nothing is sent then.
#pragma once

#include <string>

#include "common/dui/host_dialog.h"
#include "qrtvassit/broadcaster/co_streaming_messages.h"

namespace qr::qrba {

class CPKAgreeWnd : public dui::SHostDialog {
 public:
  // Closes itself this long after it was shown without an answer.
  static constexpr uint32_t kAnswerTimeMs = 10000;
  static constexpr uintptr_t kTimerAnswerTime = 1;
  // The codes the dialog ends with after an answer.
  static constexpr int kAgreed = 1;
  static constexpr int kRefused = 2;

  explicit CPKAgreeWnd(const broadcaster::PKInvitation& invitation);

  bool ProcessWindowMessage(uint32_t msg, dui::WPARAM wparam, dui::LPARAM lparam,
                            dui::LRESULT& result) override;
  bool OnEvent(dui::SEvent& event) override;

  bool answered() const { return answered_; }
  // The platform's message to its answer (UTF-8), shown after the dialog closed.
  const std::string& message() const { return message_; }
  // The picture file is in place now: show it.
  void LoadAvatar();

 private:
  void OnInitDialog();
  void Answer(const char* answer, int code);

  std::string message_;
  bool answered_ = false;
  std::string avatar_path_;
  std::u16string name_;
  std::u16string tip_;
  std::string inviter_uid_;
  std::string pk_order_;
};

}  // namespace qr::qrba
