/*
 * Builds a modal message box from the message-box layout template. SMessageBox creates the window,
 * Fill writes the caption and text and picks one or two buttons from the type flags, and DoModal
 * runs it. OnEvent ends the dialog with the id of whichever of the four standard buttons was
 * clicked.
 */
#include "common/dui/msgbox.h"

#include <QFontMetrics>

#include "common/dui/host_dialog.h"

namespace qr::dui {
namespace {

struct ButtonChoice {
  int id;
  const char16_t* text;
};

class MessageBoxWnd : public SHostDialog {
 public:
  MessageBoxWnd() : SHostDialog(QStringLiteral("LAYOUT:XML_MSGBOXWND")) {}

  void Fill(const QString& text, const QString& caption, unsigned type) {
    if (SWindow* title = FindChildByName(QStringLiteral("msgtitle"))) title->SetWindowText(caption);
    SetTitle(caption);
    std::vector<ButtonChoice> buttons;
    // Only the low four bits choose the buttons, and any value besides MB_OKCANCEL or MB_YESNO
    // falls back to a single OK button.
    switch (type & 0xF) {
      case MB_OKCANCEL:
        buttons = {{IDOK, u"确定"}, {IDCANCEL, u"取消"}};
        break;
      case MB_YESNO:
        buttons = {{IDYES, u"是"}, {IDNO, u"否"}};
        break;
      default:
        buttons = {{IDOK, u"确定"}};
        break;
    }
    for (int count = 1; count <= 2; ++count) {
      SWindow* panel = FindChildByName(QStringLiteral("msgbtn_%1").arg(count));
      if (!panel) continue;
      // A panel "msgbtn_N" is shown only when N equals the button count. For example, MB_YESNO has
      // two buttons, so msgbtn_1 is hidden and button1 and button2 of msgbtn_2 get IDYES and IDNO.
      const bool used = count == static_cast<int>(buttons.size());
      panel->SetVisible(used);
      if (!used) continue;
      for (int i = 0; i < count; ++i) {
        SWindow* button = panel->FindChildByName(QStringLiteral("button%1").arg(i + 1));
        if (!button) continue;
        button->SetAttribute(QStringLiteral("id"), QString::number(buttons[i].id));
        button->SetWindowText(QString::fromUtf16(buttons[i].text));
      }
    }
    if (SWindow* message = FindChildByName(QStringLiteral("msgtext"))) {
      message->SetWindowText(text);
      // A long message makes the box taller instead of being cut off.
      const QRect area = message->geometry();
      const QRect needed = QFontMetrics(message->font())
                               .boundingRect(QRect(0, 0, area.width(), 100000),
                                             Qt::TextWordWrap, text);
      // The window grows by the height of the text that did not fit.
      if (needed.height() > area.height()) resize(width(), height() + needed.height() - area.height());
    }
  }

  bool OnEvent(SEvent& event) override {
    if (event.type == EventType::kClick &&
        (event.id == IDOK || event.id == IDCANCEL || event.id == IDYES || event.id == IDNO)) {
      EndDialog(event.id);
      return true;
    }
    return SHostDialog::OnEvent(event);
  }
};

}  // namespace

int SMessageBox(SHostWnd* owner, const QString& text, const QString& caption, unsigned type) {
  MessageBoxWnd box;
  // When the window cannot be created, the caller gets IDCANCEL and nothing is shown.
  if (!box.Create(owner)) return IDCANCEL;
  box.Fill(text, caption, type);
  return box.DoModal(owner);
}

}  // namespace qr::dui
