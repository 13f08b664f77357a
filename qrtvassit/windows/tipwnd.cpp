/*
 * Shows one PK invitation and sends at most one answer. The constructor copies what the dialog
 * needs out of the invitation, and OnInitDialog fills the controls and starts the answer timer.
 * The timer, WM_CLOSE and the close button end the dialog with IDCANCEL. The two answer buttons go
 * through Answer, which calls RespondPK, keeps its message for message() and ends with kAgreed or
 * kRefused.
 */
#include "qrtvassit/windows/tipwnd.h"

#include <QImageReader>

#include "common/dui/static_text.h"
#include "qrtvassit/broadcaster/pk_requests.h"

namespace qr::qrba {
namespace {

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CPKAgreeWnd::CPKAgreeWnd(const broadcaster::PKInvitation& invitation)
    : dui::SHostDialog(QStringLiteral("LAYOUT:XML_PKWND")),
      avatar_path_(invitation.avatar_path),
      name_(invitation.name),
      tip_(invitation.tip),
      inviter_uid_(invitation.uid),
      pk_order_(invitation.pk_order) {}

bool CPKAgreeWnd::ProcessWindowMessage(uint32_t msg, dui::WPARAM wparam, dui::LPARAM lparam,
                                       dui::LRESULT& result) {
  result = 0;
  switch (msg) {
    case win::WM_INITDIALOG:
      OnInitDialog();
      return true;
    case win::WM_TIMER:
      // A timer with any other id is swallowed as well, since the case returns true either way.
      if (wparam == kTimerAnswerTime) {
        KillTimer(kTimerAnswerTime);
        EndDialog(dui::IDCANCEL);
      }
      return true;
    case win::WM_CLOSE:
      KillTimer(kTimerAnswerTime);
      EndDialog(dui::IDCANCEL);
      return true;
    default:
      return dui::SHostDialog::ProcessWindowMessage(msg, wparam, lparam, result);
  }
}

bool CPKAgreeWnd::OnEvent(dui::SEvent& event) {
  if (event.type != dui::EventType::kClick) return dui::SHostDialog::OnEvent(event);
  if (event.name == u"PK_close_btn") {
    KillTimer(kTimerAnswerTime);
    EndDialog(dui::IDCANCEL);
    return true;
  }
  if (event.name == u"PK_BtnAgree") {
    Answer("1", kAgreed);
    return true;
  }
  if (event.name == u"PK_BtnRfuse") {
    Answer("-1", kRefused);
    return true;
  }
  return dui::SHostDialog::OnEvent(event);
}

void CPKAgreeWnd::OnInitDialog() {
  auto* name = FindChildByName(QStringLiteral("PK_AnchorName"));
  auto* tip = FindChildByName(QStringLiteral("PK_Tip"));
  auto* head = FindChildByName2<dui::SImageWnd>(QStringLiteral("PK_HeadProt"));
  // Texts and picture are filled only when all three controls exist, but the timer starts
  // regardless.
  if (name && tip && head) {
    LoadAvatar();
    name->SetWindowText(ToQString(name_));
    tip->SetWindowText(ToQString(tip_));
  }
  SetTimer(kTimerAnswerTime, kAnswerTimeMs);
}

void CPKAgreeWnd::LoadAvatar() {
  auto* head = FindChildByName2<dui::SImageWnd>(QStringLiteral("PK_HeadProt"));
  // The control is looked up on each call, because this runs again once the picture file has
  // arrived.
  if (!head || avatar_path_.empty()) return;
  // Without a readable picture the control keeps its skin.
  const QImage image = QImageReader(QString::fromStdString(avatar_path_)).read();
  if (!image.isNull()) head->SetImage(QPixmap::fromImage(image));
}

// The answer blocks the window thread for the request (short stall limit); a second
// click meanwhile cannot answer again.
void CPKAgreeWnd::Answer(const char* answer, int code) {
  if (answered_) return;
  answered_ = true;
  KillTimer(kTimerAnswerTime);
  // Agree sends "1" and refuse "-1", together with the inviter's uid and the PK order.
  message_ = broadcaster::RespondPK(answer, inviter_uid_, pk_order_);
  EndDialog(code);
}

}  // namespace qr::qrba
