#include "common/dui/host_dialog.h"

#include <QEventLoop>
#include <QPointer>

#include "common/dui/window_style.h"

namespace qr::dui {

SHostDialog::SHostDialog(QString layout) : SHostWnd(std::move(layout)) {}

SHostDialog::~SHostDialog() {
  if (loop_) loop_->quit();
}

int SHostDialog::DoModal(SHostWnd* owner) {
  if (!IsWindowCreated() && !Create(owner)) return IDCANCEL;
  return RunModal(owner);
}

int SHostDialog::RunModal(SHostWnd* owner) {
  if (loop_) return IDCANCEL;  // already modal
  QPointer<SHostWnd> owner_alive(owner);
  if (owner) owner->EnableWindow(false);
  if (!result_) {  // WM_INITDIALOG may already have ended it
    setWindowModality(owner ? Qt::WindowModal : Qt::NonModal);
    CenterWindow(owner);
    ShowWindow(SW_SHOWNORMAL);
    QEventLoop loop;
    loop_ = &loop;
    if (!result_) loop.exec();
    loop_ = nullptr;
  }
  if (owner_alive) owner_alive->EnableWindow(true);
  const int code = result_.value_or(IDCANCEL);
  result_.reset();
  DestroyWindow();
  if (owner_alive && owner_alive->isVisible()) owner_alive->activateWindow();
  return code;
}

// The window goes at once: hidden and no longer findable, even while a newer nested
// dialog keeps this one's loop from unwinding until that dialog returns.
void SHostDialog::EndDialog(int code) {
  if (result_) return;
  result_ = code;
  if (loop_) loop_->quit();
  if (loop_ && IsWindowCreated()) DestroyWindow();
}

bool SHostDialog::OnEvent(SEvent& event) {
  if (event.type == EventType::kClick && (event.id == IDOK || event.id == IDCANCEL)) {
    EndDialog(event.id);
    return true;
  }
  return SHostWnd::OnEvent(event);
}

bool SHostDialog::ProcessWindowMessage(uint32_t msg, WPARAM wparam, LPARAM lparam,
                                       LRESULT& result) {
  if (msg == win::WM_CLOSE) {
    EndDialog(IDCANCEL);
    result = 0;
    return true;
  }
  return SHostWnd::ProcessWindowMessage(msg, wparam, lparam, result);
}

}  // namespace qr::dui
