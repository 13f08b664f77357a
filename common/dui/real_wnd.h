// Real window ("realwnd"): a place in a layout for a native window the program makes
// itself (a video preview, say). The application's real-window handler makes the window
// when the control's layout is read ("wndclass" and "wndtitle" tell it which) and may
// place it on each size change; the window then lives as the control's child.
#pragma once

#include <QPointer>

#include "common/dui/window.h"

namespace qr::dui {

class SRealWnd;

// Set on the application object (SApplication::SetRealWndHandler).
class IRealWndHandler {
 public:
  virtual ~IRealWndHandler() = default;
  // The native window for the control, or null for none.
  virtual QWidget* OnRealWndCreate(SRealWnd* control) = 0;
  // The control is going away (its window goes with it).
  virtual void OnRealWndDestroy(SRealWnd* control) = 0;
  // The control changed size; true when the handler placed the window itself.
  virtual bool OnRealWndSize(SRealWnd* control) = 0;
};

class SRealWnd : public SWindow {
 public:
  explicit SRealWnd(QWidget* parent = nullptr);

  bool SetAttribute(const QString& name, const QString& value) override;
  const QString& GetWndClass() const { return wnd_class_; }
  const QString& GetWndTitle() const { return wnd_title_; }
  // The hosted window, null when the handler made none (or it is gone).
  QWidget* GetRealWnd() const { return real_wnd_; }

 protected:
  void OnInitFinished() override;
  void resizeEvent(QResizeEvent* event) override;
  static IRealWndHandler* Handler();

 private:
  QString wnd_class_;
  QString wnd_title_;
  QPointer<QWidget> real_wnd_;
};

}  // namespace qr::dui
