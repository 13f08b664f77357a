// SHostWnd: a top-level window built from a layout. It is a registered window of the
// system layer (class = the application's host class, title = the layout's title), so
// its message map receives SendMessage/PostMessage from any thread or process and
// FindWindow finds it. Its map also sees the mouse messages of the whole window before
// the controls do, as a windowless toolkit's host would.
//
// Layout root attributes: name, title, width, height, minsize/maxsize ("w,h"), margin,
// resizable, translucent, toolWindow, appWindow, topmost, alpha, icon, skin, colorBkgnd, font.
#pragma once

#include <QByteArray>
#include <QMargins>
#include <QPoint>
#include <optional>

#include "common/dui/window.h"
#include "common/dui/window_style.h"
#include "common/win/window_messages.h"

class QEventLoop;

namespace qr::dui {

using win::LPARAM;
using win::LRESULT;
using win::WPARAM;

// WM_NCHITTEST answers (the Windows values).
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;

class SHostWnd : public SWindow {
 public:
  // `layout` names the layout resource ("LAYOUT:XML_MAIN").
  explicit SHostWnd(QString layout = {});
  ~SHostWnd() override;

  // Builds the window from its layout, centres it over its owner (or in the work area),
  // registers it, then delivers WM_CREATE and WM_INITDIALOG to the message map. The
  // window stays hidden until shown. An owner
  // keeps this window above it. False when the layout is missing or malformed.
  bool Create(SHostWnd* owner = nullptr);
  bool CreateFromXml(const QByteArray& xml, SHostWnd* owner = nullptr);
  // WM_DESTROY to the map, unregister, hide. The object itself stays until deleted.
  void DestroyWindow();
  bool IsWindowCreated() const { return hwnd_ != 0; }
  win::HWND GetHwnd() const { return hwnd_; }
  SHostWnd* GetOwner() const { return owner_; }

  // The message map: return true when handled and set `result`. Unhandled messages get
  // the host's default handling (WM_CLOSE destroys, WM_SYSCOMMAND moves, minimises...).
  virtual bool ProcessWindowMessage(uint32_t msg, WPARAM wparam, LPARAM lparam,
                                    LRESULT& result);
  // Runs a message through the map and the default handling on this thread.
  LRESULT HandleMessage(uint32_t msg, WPARAM wparam, LPARAM lparam);
  LRESULT SendMessage(uint32_t msg, WPARAM wparam = 0, LPARAM lparam = 0);
  bool PostMessage(uint32_t msg, WPARAM wparam = 0, LPARAM lparam = 0);

  // Events of named controls (clicks, selection and position changes, focus).
  virtual bool OnEvent(SEvent& event);

  // WM_TIMER with the id as wParam, on this window's thread.
  bool SetTimer(uintptr_t id, uint32_t period_ms);
  bool KillTimer(uintptr_t id);

  // Messages other processes may send or post to this window (set before Create).
  void SetAcceptedFromOtherProcesses(std::vector<uint32_t> messages);

  // SW_HIDE, SW_SHOWNORMAL, SW_SHOW... (window_style.h).
  void ShowWindow(int command);
  // Centred over the owner (or `relative_to`) when given, else in the work area of its
  // monitor; kept inside that work area.
  void CenterWindow(const SHostWnd* relative_to = nullptr);
  void SetWindowPos(const QRect& rect);
  QRect GetWindowRect() const;
  const QString& GetTitle() const { return title_; }
  void SetTitle(const QString& title);
  QMargins GetMargin() const { return margin_; }
  bool IsResizable() const { return resizable_; }

  void SetToolWindow(bool tool);
  void SetTopmost(bool topmost);
  void SetWindowAlpha(int alpha);
  int GetWindowAlpha() const;
  void SetClickThrough(bool through);
  bool IsClickThrough() const;

  // False while a modal dialog owned by this window is open.
  bool IsWindowEnabled() const { return enabled_; }
  void EnableWindow(bool enable);

  // Window moves started by a caption (WM_SYSCOMMAND SC_MOVE): the window manager's
  // move when it offers one, else the host follows the mouse itself. A caption names
  // the press point first; a bare SC_MOVE starts from the cursor.
  void SetMoveAnchor(std::optional<QPoint> global) { move_anchor_ = global; }
  void BeginMove(const QPoint& global);
  bool FollowMove(const QPoint& global);
  void EndMove();

  bool SetAttribute(const QString& name, const QString& value) override;

  // The map's WM_NCHITTEST answer for the pointer (screen point in lParam): a border
  // answer shows the sizing cursor, and pressing there resizes a resizable window.
  void OnHitTest(LRESULT hit, bool pressed);

  // Drawing on top of every control (a frame along the window's edges, say): switched
  // on, OnPaintOver runs after the controls have painted.
  void SetPaintOver(bool on);
  void LayoutChildren() override;

 protected:
  virtual void OnPaintOver(QPainter& /*painter*/) {}
  bool OnChildEvent(SEvent& event) override { return OnEvent(event); }
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool DefaultMessage(uint32_t msg, WPARAM wparam, LPARAM lparam, LRESULT& result);
  void SyncRect();

  QString layout_;
  SHostWnd* owner_ = nullptr;
  win::HWND hwnd_ = 0;
  QString title_;
  QMargins margin_;
  bool resizable_ = false;
  bool enabled_ = true;
  std::vector<uint32_t> accepted_;
  class Overlay;
  Overlay* overlay_ = nullptr;
  bool manual_move_ = false;
  bool sizing_cursor_ = false;
  std::optional<QPoint> move_anchor_;
  QPoint move_offset_;
};

}  // namespace qr::dui
