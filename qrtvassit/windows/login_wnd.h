// Clogin: the standalone start's login window. The streamer types the public room
// number (digits only, at most 6); the platform resolves it to the room's channel id,
// which becomes LoginRoomNumber, and the window closes with result 1. A wrong number
// shows a fading notice; closing without a login leaves the result at -1, and start-up
// then ends the program. GUI thread only; the query blocks it for its duration.
#pragma once

#include "common/dui/host_wnd.h"
#include "common/dui/message_filter.h"

namespace qr::controls {
class SEdit2;
}

namespace qr::qrba {

inline constexpr uint32_t kMsgLoginResult = 5028;  // wParam 0 success, 1 unknown room

class Clogin : public dui::SHostWnd, public dui::IMessageFilter {
 public:
  Clogin();
  ~Clogin() override;

  bool ProcessWindowMessage(uint32_t msg, dui::WPARAM wparam, dui::LPARAM lparam,
                            dui::LRESULT& result) override;
  bool OnEvent(dui::SEvent& event) override;
  bool PreTranslateMessage(const dui::Msg& msg) override;

  // -1 until a login succeeded, then 1.
  int Result() const { return result_; }
  int ErrorAlpha() const { return error_alpha_; }

 private:
  void OnInitDialog();
  void Login();
  void OnLoginResult(bool found);
  void FadeError();
  void Close();

  int result_ = -1;
  int error_alpha_ = 0;
  bool initialised_ = false;
  bool closed_ = false;
  controls::SEdit2* edit_room_ = nullptr;
  dui::SWindow* error_msg_ = nullptr;
};

}  // namespace qr::qrba
