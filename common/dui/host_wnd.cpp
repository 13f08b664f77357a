/*
 * Turns a frameless top-level widget, built from an XML layout, into a window that also has a
 * handle in a message registry. CreateFromXml parses the layout, applies its attributes, registers
 * a handle whose messages land in HandleMessage, then sends WM_CREATE and WM_INITDIALOG. Every
 * message goes through the virtual ProcessWindowMessage, whose base version falls back to
 * DefaultMessage for close, hit testing and system commands. While a handle exists, moves,
 * resizes, showing and hiding are pushed to the registry. DestroyWindow unregisters and hides the
 * window while the widget object remains; borderless sizing and moving go through OnHitTest and
 * BeginMove, FollowMove and EndMove.
 */
#include "common/dui/host_wnd.h"

#include <QCloseEvent>
#include <QCursor>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <pugixml.hpp>

#include "common/dui/app.h"
#include "common/dui/attr.h"
#include "common/dui/qt_dispatcher.h"
#include "common/dui/window_style.h"

namespace qr::dui {

// A transparent child kept above the controls, painting the host's OnPaintOver.
class SHostWnd::Overlay : public QWidget {
 public:
  // Ignores the mouse so clicks reach the controls beneath, and has no system background, so only
  // what OnPaintOver draws covers them.
  explicit Overlay(SHostWnd* host) : QWidget(host), host_(host) {
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setGeometry(host->rect());
    raise();
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    host_->OnPaintOver(painter);
  }

 private:
  SHostWnd* host_;
};

SHostWnd::SHostWnd(QString layout) : layout_(std::move(layout)) {
  // The application's font is set before any control exists, so children inherit it.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  if (SApplication* app = SApplication::Instance()) {
    setFont(app->GetDefaultFont());
    app->AttachHost(this);
  }
}

SHostWnd::~SHostWnd() {
  OnHitTest(HTCLIENT, false);  // gives back a sizing cursor
  // Inside a destructor, virtual calls reach only SHostWnd's own ProcessWindowMessage, so
  // WM_DESTROY sent from here gets only the base handling.
  if (hwnd_) DestroyWindow();
  if (SApplication* app = SApplication::Instance()) app->DetachHost(this);
}

bool SHostWnd::Create(SHostWnd* owner) {
  SApplication* app = SApplication::Instance();
  if (!app) return false;
  // The layout is looked up by name through the application; a missing application or resource
  // fails creation.
  const auto xml = app->LoadResource(layout_);
  if (!xml) return false;
  return CreateFromXml(*xml, owner);
}

bool SHostWnd::CreateFromXml(const QByteArray& xml, SHostWnd* owner) {
  SApplication* app = SApplication::Instance();
  // Fails while a handle is already registered.
  if (!app || hwnd_) return false;
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size()))) return false;
  // Set before CenterWindow below, which reads it.
  owner_ = owner;
  InitFromXml(doc.document_element());
  winId();  // the native window exists from here on, so style changes never recreate it
  if (owner_ && owner_->windowHandle()) windowHandle()->setTransientParent(owner_->windowHandle());
  // Created without a position: centred over the owner, or in the monitor's work area.
  CenterWindow();

  win::WindowDefinition definition;
  definition.class_name = app->GetHostClassName().toStdString();
  definition.title = title_.toStdString();
  // The handler captures this; every message sent or posted to the handle ends in HandleMessage.
  definition.handler = [this](uint32_t msg, WPARAM wparam, LPARAM lparam) {
    return HandleMessage(msg, wparam, lparam);
  };
  definition.dispatcher = app->GetDispatcher();
  // The list is copied at registration, so SetAcceptedFromOtherProcesses has an effect only when
  // it is called before this point.
  definition.accepted_from_other_processes = accepted_;
  hwnd_ = win::RegisterWindow(std::move(definition));
  if (!hwnd_) return false;
  SyncRect();
  // Attributes may have set the size and visibility before the handle existed, so both are pushed
  // now.
  win::SetWindowVisible(hwnd_, isVisible());
  // Sent after hwnd_ is set, so handlers can start timers and post messages, which need a handle;
  // WM_CREATE always comes before WM_INITDIALOG.
  HandleMessage(win::WM_CREATE, 0, 0);
  HandleMessage(win::WM_INITDIALOG, 0, 0);
  return true;
}

void SHostWnd::DestroyWindow() {
  // Without a handle this returns at once, so a second call does nothing.
  if (!hwnd_) return;
  // Handled while the handle is still live, so handlers can still kill their timers.
  HandleMessage(win::WM_DESTROY, 0, 0);
  const win::HWND hwnd = hwnd_;
  // Cleared before unregistering, so a DestroyWindow reached again from inside returns at once,
  // and the hideEvent below no longer touches the registry.
  hwnd_ = 0;
  win::UnregisterWindow(hwnd);
  manual_move_ = false;
  OnHitTest(HTCLIENT, false);
  hide();
  if (SApplication* app = SApplication::Instance()) app->OnHostDestroyed(this);
}

bool SHostWnd::ProcessWindowMessage(uint32_t msg, WPARAM wparam, LPARAM lparam,
                                    LRESULT& result) {
  return DefaultMessage(msg, wparam, lparam, result);
}

bool SHostWnd::DefaultMessage(uint32_t msg, WPARAM wparam, LPARAM /*lparam*/,
                              LRESULT& result) {
  result = 0;
  switch (msg) {
    case win::WM_CLOSE:
      DestroyWindow();
      return true;
    case win::WM_NCHITTEST:
      result = HTCLIENT;
      return true;
    case win::WM_SYSCOMMAND:
      // The low four bits of the command are masked off, so a command with those bits set still
      // matches.
      switch (wparam & 0xFFF0) {
        case win::SC_MOVE:
          // A stored move_anchor_ is used once and then dropped; without one the move starts at
          // the cursor's current position.
          BeginMove(move_anchor_.value_or(QCursor::pos()));
          move_anchor_.reset();
          return true;
        case win::SC_MINIMIZE:
          showMinimized();
          return true;
        case win::SC_MAXIMIZE:
          showMaximized();
          return true;
        case win::SC_RESTORE:
          showNormal();
          return true;
        case win::SC_CLOSE:
          // Goes through HandleMessage, so a subclass's own WM_CLOSE handling runs instead of a
          // direct DestroyWindow.
          HandleMessage(win::WM_CLOSE, 0, 0);
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

LRESULT SHostWnd::HandleMessage(uint32_t msg, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  // Whether the message was handled is dropped; callers see only the result, which stays 0 for
  // unhandled messages.
  ProcessWindowMessage(msg, wparam, lparam, result);
  return result;
}

LRESULT SHostWnd::SendMessage(uint32_t msg, WPARAM wparam, LPARAM lparam) {
  // Before registration the message is handled directly and synchronously; afterwards it goes
  // through the registry.
  if (!hwnd_) return HandleMessage(msg, wparam, lparam);
  return win::SendMessage(hwnd_, msg, wparam, lparam);
}

bool SHostWnd::PostMessage(uint32_t msg, WPARAM wparam, LPARAM lparam) {
  // Posting, like the timers below, needs a registered handle and returns false without one.
  return hwnd_ && win::PostMessage(hwnd_, msg, wparam, lparam);
}

bool SHostWnd::OnEvent(SEvent& /*event*/) { return false; }

bool SHostWnd::SetTimer(uintptr_t id, uint32_t period_ms) {
  return hwnd_ && win::SetTimer(hwnd_, id, period_ms);
}

bool SHostWnd::KillTimer(uintptr_t id) { return hwnd_ && win::KillTimer(hwnd_, id); }

void SHostWnd::SetAcceptedFromOtherProcesses(std::vector<uint32_t> messages) {
  accepted_ = std::move(messages);
}

void SHostWnd::ShowWindow(int command) { ApplyShowCommand(this, command); }

void SHostWnd::CenterWindow(const SHostWnd* relative_to) {
  if (!relative_to) relative_to = owner_;
  QScreen* screen = relative_to ? relative_to->screen() : this->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // An owner that is not visible is not used, and the window is centred in the work area instead.
  // Example: a 400x300 window in a 1920x1040 work area at the origin gets its top-left at (760,
  // 370).
  const QRect around = relative_to && relative_to->isVisible() ? relative_to->frameGeometry()
                                                               : area;
  QRect r = frameGeometry();
  r.moveCenter(around.center());
  // Kept inside the work area; a window larger than it keeps its top-left corner there.
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  move(r.topLeft());
}

void SHostWnd::SetWindowPos(const QRect& rect) { setGeometry(rect); }

QRect SHostWnd::GetWindowRect() const { return frameGeometry(); }

void SHostWnd::SetTitle(const QString& title) {
  title_ = title;
  setWindowTitle(title);
  if (hwnd_) win::SetWindowTitle(hwnd_, title.toStdString());
}

void SHostWnd::SetToolWindow(bool tool) { SetToolWindowStyle(this, tool); }
void SHostWnd::SetTopmost(bool topmost) { SetTopmostStyle(this, topmost); }
void SHostWnd::SetWindowAlpha(int alpha) { dui::SetWindowAlpha(this, alpha); }
int SHostWnd::GetWindowAlpha() const { return dui::GetWindowAlpha(this); }
void SHostWnd::SetClickThrough(bool through) { dui::SetClickThrough(this, through); }
bool SHostWnd::IsClickThrough() const { return dui::IsClickThrough(this); }

// Only records the flag; the widget's Qt enabled state is not changed here.
void SHostWnd::EnableWindow(bool enable) { enabled_ = enable; }

void SHostWnd::OnHitTest(LRESULT hit, bool pressed) {
  struct Border {
    LRESULT hit;
    Qt::CursorShape cursor;
    Qt::Edges edges;
  };
  static constexpr Border kBorders[] = {
      {HTLEFT, Qt::SizeHorCursor, Qt::LeftEdge},
      {HTRIGHT, Qt::SizeHorCursor, Qt::RightEdge},
      {HTTOP, Qt::SizeVerCursor, Qt::TopEdge},
      {HTBOTTOM, Qt::SizeVerCursor, Qt::BottomEdge},
      {HTTOPLEFT, Qt::SizeFDiagCursor, Qt::TopEdge | Qt::LeftEdge},
      {HTBOTTOMRIGHT, Qt::SizeFDiagCursor, Qt::BottomEdge | Qt::RightEdge},
      {HTTOPRIGHT, Qt::SizeBDiagCursor, Qt::TopEdge | Qt::RightEdge},
      {HTBOTTOMLEFT, Qt::SizeBDiagCursor, Qt::BottomEdge | Qt::LeftEdge},
  };
  // Each hit code appears once in the table; codes outside it, such as HTCLIENT, mean no border.
  const Border* border = nullptr;
  for (const Border& b : kBorders)
    if (b.hit == hit) border = &b;
  if (!border) {
    // Override cursors stack across the application, so this pops only the one this window pushed,
    // which sizing_cursor_ tracks.
    if (sizing_cursor_) QGuiApplication::restoreOverrideCursor();
    sizing_cursor_ = false;
    return;
  }
  if (sizing_cursor_) {
    // A cursor is already pushed, so it is replaced instead of pushing another, and a single
    // restore always balances it.
    QGuiApplication::changeOverrideCursor(border->cursor);
  } else {
    QGuiApplication::setOverrideCursor(border->cursor);
    sizing_cursor_ = true;
  }
  // Only a press on a border of a resizable window hands resizing to the window system.
  if (pressed && resizable_ && windowHandle()) windowHandle()->startSystemResize(border->edges);
}

void SHostWnd::BeginMove(const QPoint& global) {
  QWindow* native = windowHandle();
  // Where the platform starts a system move, nothing more is needed; otherwise FollowMove moves
  // the window by hand.
  if (native && native->startSystemMove()) return;
  manual_move_ = true;
  // Example: a cursor at (500,300) with the window's top-left at (400,280) gives an offset of
  // (100,20); a cursor later at (600,350) moves the window to (500,330).
  move_offset_ = global - frameGeometry().topLeft();
}

bool SHostWnd::FollowMove(const QPoint& global) {
  if (!manual_move_) return false;
  move(global - move_offset_);
  return true;
}

void SHostWnd::EndMove() { manual_move_ = false; }

bool SHostWnd::SetAttribute(const QString& name, const QString& value) {
  if (name == u"title") {
    SetTitle(value);
  } else if (name == u"width") {
    resize(ParseInt(value), height());
  } else if (name == u"height") {
    resize(width(), ParseInt(value));
  } else if (name == u"minsize") {
    const auto size = ParseSize(value);
    if (!size) return false;
    setMinimumSize(*size);
  } else if (name == u"maxsize") {
    const auto size = ParseSize(value);
    if (!size) return false;
    setMaximumSize(*size);
  } else if (name == u"margin") {
    margin_ = ParseMargins(value);
  } else if (name == u"resizable") {
    resizable_ = ParseBool(value);
  } else if (name == u"translucent") {
    setAttribute(Qt::WA_TranslucentBackground, ParseBool(value));
  } else if (name == u"toolWindow") {
    SetToolWindow(ParseBool(value));
  } else if (name == u"appWindow") {
    // appWindow only clears the tool-window style, so "appWindow=0" changes nothing.
    if (ParseBool(value)) SetToolWindow(false);
  } else if (name == u"topmost") {
    SetTopmost(ParseBool(value));
  } else if (name == u"alpha") {
    SetWindowAlpha(ParseInt(value));
  } else if (name == u"icon" || name == u"smallIcon") {
    SApplication* app = SApplication::Instance();
    const QPixmap icon = app ? app->LoadPixmap(value) : QPixmap();
    // Both icon attributes set the same window icon; a missing application or image refuses the
    // attribute.
    if (icon.isNull()) return false;
    setWindowIcon(QIcon(icon));
  } else {
    return SWindow::SetAttribute(name, value);
  }
  return true;
}

void SHostWnd::SetPaintOver(bool on) {
  // Created on the first request and deleted when turned off; repeating the same value changes
  // nothing.
  if (on && !overlay_) {
    overlay_ = new Overlay(this);
    overlay_->show();
  } else if (!on && overlay_) {
    delete overlay_;
    overlay_ = nullptr;
  }
}

void SHostWnd::closeEvent(QCloseEvent* event) {
  // The window manager's close request is the system close command; the map decides
  // (its default handling sends WM_CLOSE).
  event->ignore();
  // Without a handle the close request is simply ignored.
  if (hwnd_) HandleMessage(win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
}

void SHostWnd::showEvent(QShowEvent* event) {
  SWindow::showEvent(event);
  if (hwnd_) win::SetWindowVisible(hwnd_, true);
}

void SHostWnd::hideEvent(QHideEvent* event) {
  SWindow::hideEvent(event);
  if (hwnd_) win::SetWindowVisible(hwnd_, false);
}

void SHostWnd::moveEvent(QMoveEvent* event) {
  SWindow::moveEvent(event);
  SyncRect();
}

void SHostWnd::resizeEvent(QResizeEvent* event) {
  SWindow::resizeEvent(event);
  // The overlay is kept covering the whole host.
  if (overlay_) overlay_->setGeometry(rect());
  SyncRect();
}

void SHostWnd::LayoutChildren() {
  SWindow::LayoutChildren();
  if (overlay_) overlay_->raise();  // stays above controls created later
}

void SHostWnd::SyncRect() {
  if (!hwnd_) return;
  const QRect r = frameGeometry();
  // Right and bottom are one past the edge: a 400x300 window at (100,50) becomes {100, 50, 500,
  // 350}.
  win::SetWindowRect(hwnd_, win::Rect{r.left(), r.top(), r.left() + r.width(),
                                      r.top() + r.height()});
}

}  // namespace qr::dui
