// Single-line edit ("edit") with cue text ("cueText", shown while empty) and a text
// limit ("maxBuf"). Focus gained and lost fire kSetFocus and kKillFocus. Subclasses can
// refuse typed characters (AcceptChar); editing keys such as Backspace are not
// characters here and always reach the edit.
#pragma once

#include "common/dui/window.h"

class QLineEdit;

namespace qr::dui {

class SEdit : public SWindow {
 public:
  explicit SEdit(QWidget* parent = nullptr);

  // cueText, colorCueText, maxBuf, password, readOnly, plus the base attributes.
  bool SetAttribute(const QString& name, const QString& value) override;

  QString GetWindowText() const override;
  void SetWindowText(const QString& text) override;
  void SetTextLimit(int characters);
  int GetTextLimit() const;
  void SetCueText(const QString& text);
  // Off while the streamer types digits that an input method must not take.
  void SetInputMethodEnabled(bool enabled);
  bool IsInputMethodEnabled() const;

  QLineEdit* GetLineEdit() const { return line_; }

 protected:
  // A typed character reaches the text only when this accepts it.
  virtual bool AcceptChar(QChar c) const;

  bool eventFilter(QObject* watched, QEvent* event) override;
  void DrawBackground(QPainter& painter) override;
  void LayoutChildren() override;
  QSize sizeHint() const override;
  void changeEvent(QEvent* event) override;

 private:
  bool FilterKey(QKeyEvent* key);
  bool FilterInputMethod(class QInputMethodEvent* input);
  void ApplyTextColor();

  QLineEdit* line_;
};

}  // namespace qr::dui
