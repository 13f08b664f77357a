/*
 * Wraps a frameless, transparent QLineEdit inside a layout control: text and most attributes go to
 * the inner edit, and the control paints the background and border behind it. The control is the
 * edit's event filter, where key presses and input-method commits are screened through AcceptChar
 * and focus changes become kSetFocus and kKillFocus events. Each layout pass fits the edit to the
 * child area, and font changes are copied to it.
 */
#include "common/dui/edit.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "common/dui/attr.h"

namespace qr::dui {
namespace {

// C0 control codes and DEL, the key text of keys such as Backspace, Enter, Tab, Escape and Delete;
// these keys skip AcceptChar.
bool IsEditingControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; }

}  // namespace

SEdit::SEdit(QWidget* parent) : SWindow(parent), line_(new QLineEdit(this)) {
  line_->setFrame(false);
  line_->setAttribute(Qt::WA_TranslucentBackground, true);
  line_->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;}"));
  line_->installEventFilter(this);
  setFocusProxy(line_);
  setCursor(Qt::IBeamCursor);
  // The default padding goes through the attribute path, so a "padding" in the layout replaces it.
  SetAttribute(QStringLiteral("padding"), QStringLiteral("4,2,4,2"));
}

bool SEdit::SetAttribute(const QString& name, const QString& value) {
  if (name == u"cueText") {
    SetCueText(value);
  } else if (name == u"colorCueText") {
    const auto color = ParseColor(value);
    if (!color) return false;
    QPalette p = line_->palette();
    p.setColor(QPalette::PlaceholderText, *color);
    line_->setPalette(p);
  } else if (name == u"maxBuf") {
    SetTextLimit(ParseInt(value));
  } else if (name == u"password") {
    line_->setEchoMode(ParseBool(value) ? QLineEdit::Password : QLineEdit::Normal);
  } else if (name == u"readOnly") {
    line_->setReadOnly(ParseBool(value));
  } else if (name == u"align") {
    if (!SWindow::SetAttribute(name, value)) return false;
    // Keeps only the horizontal part of the control's alignment and always centres the text
    // vertically.
    line_->setAlignment(Qt::Alignment(TextFlags() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
  } else {
    if (!SWindow::SetAttribute(name, value)) return false;
    // Any attribute starting with colorText refreshes both palette entries from the control's
    // normal and disabled text colours.
    if (name.startsWith(u"colorText")) ApplyTextColor();
    if (name == u"font") line_->setFont(font());
  }
  return true;
}

void SEdit::ApplyTextColor() {
  QPalette p = line_->palette();
  p.setColor(QPalette::Text, GetTextColor(kStateNormal));
  p.setColor(QPalette::Disabled, QPalette::Text, GetTextColor(kStateDisabled));
  line_->setPalette(p);
}

QString SEdit::GetWindowText() const { return line_->text(); }

void SEdit::SetWindowText(const QString& text) { line_->setText(text); }

void SEdit::SetTextLimit(int characters) {
  // Zero or a negative value falls back to 32767, the edit's default length.
  line_->setMaxLength(characters > 0 ? characters : 32767);
}

int SEdit::GetTextLimit() const { return line_->maxLength(); }

void SEdit::SetCueText(const QString& text) { line_->setPlaceholderText(text); }

void SEdit::SetInputMethodEnabled(bool enabled) {
  line_->setAttribute(Qt::WA_InputMethodEnabled, enabled);
}

bool SEdit::IsInputMethodEnabled() const {
  return line_->testAttribute(Qt::WA_InputMethodEnabled);
}

bool SEdit::AcceptChar(QChar /*c*/) const { return true; }

bool SEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched != line_) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      return FilterKey(static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod:
      return FilterInputMethod(static_cast<QInputMethodEvent*>(event));
    case QEvent::FocusIn: {
      // The border colour follows hasFocus, which follows the focus proxy, so a repaint is needed;
      // returning false lets the edit still handle the focus change.
      update();
      SEvent e{EventType::kSetFocus};
      FireEvent(e);
      return false;
    }
    case QEvent::FocusOut: {
      update();
      SEvent e{EventType::kKillFocus};
      FireEvent(e);
      return false;
    }
    default:
      return false;
  }
}

bool SEdit::FilterKey(QKeyEvent* key) {
  const QString text = key->text();
  // Shortcuts and editing keys (Backspace, Delete, arrows, Ctrl+...) are not characters.
  if (text.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
  QString accepted;
  bool refused = false;
  // Example: with digits refused, the key text "a" passes untouched (returns false), while "a1"
  // inserts only "a" and swallows the event.
  for (QChar c : text) {
    if (IsEditingControl(c)) return false;
    if (AcceptChar(c)) accepted.append(c);
    else refused = true;
  }
  // Nothing refused: the edit handles the key itself.
  if (!refused) return false;
  if (!accepted.isEmpty()) line_->insert(accepted);
  return true;  // the refused characters never reach the text
}

bool SEdit::FilterInputMethod(QInputMethodEvent* input) {
  const QString commit = input->commitString();
  QString accepted;
  for (QChar c : commit)
    if (AcceptChar(c)) accepted.append(c);
  // All accepted, which includes an empty commit during pre-editing: the event passes unchanged.
  if (accepted == commit) return false;
  QInputMethodEvent filtered(input->preeditString(), input->attributes());
  filtered.setCommitString(accepted, input->replacementStart(), input->replacementLength());
  // The resent event passes this filter again; its commit string now holds only accepted
  // characters, so it goes through with the same pre-edit text and replacement range.
  QCoreApplication::sendEvent(line_, &filtered);
  return true;
}

void SEdit::DrawBackground(QPainter& painter) {
  SWindow::DrawBackground(painter);
  // A skin draws its own border; otherwise a one-pixel frame is drawn, in one colour while focused
  // and in another when not.
  if (GetSkin()) return;
  painter.setPen(QColor(hasFocus() ? 0xff7aa7e0 : 0xffc3c8cf));
  painter.setBrush(Qt::NoBrush);
  // Shrinking by one pixel keeps the right and bottom lines inside: on a 120x24 control the
  // outline covers columns 0 to 119 and rows 0 to 23.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SEdit::LayoutChildren() {
  SWindow::LayoutChildren();
  line_->setGeometry(ChildArea());
}

QSize SEdit::sizeHint() const {
  // The width is fixed at 120; the height is the inner edit's own.
  return QSize(120, line_->sizeHint().height());
}

void SEdit::changeEvent(QEvent* event) {
  // Once SetAttribute has given the edit its own font, it stops inheriting, so font changes are
  // copied across here.
  if (event->type() == QEvent::FontChange) line_->setFont(font());
  SWindow::changeEvent(event);
}

}  // namespace qr::dui
