// Runs the launcher window the way QRLauncher does (RunLauncherWindow) and reports on
// stdout, one tab-separated line each, what a person would see and what the window did:
//   state  <dx_Info text>  <progress value>  <visible 0/1>  <minimised 0/1>   (on change)
//   opened <url>             the desktop handler was asked to open a link
//   shot   <path>            a screenshot was saved
//   result <success value>   the window's life ended
// Actions, given as arguments: --minimize-at P (click the minimise button once the bar
// reaches P), --click-link (click "手动下载" once shown), --click-close (click the close
// button once shown), --screenshot PATH --screenshot-at P.
#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>
#include <cstdio>
#include <string>

#include "common/dui/app.h"
#include "common/dui/progress.h"
#include "common/dui/qt_dispatcher.h"
#include "common/dui/static_text.h"
#include "launcher/launcher_wnd.h"
#include "launcher/run_launcher_window.h"

using namespace qr;

namespace {

struct Actions {
  int minimize_at = -1;
  bool click_link = false;
  bool click_close = false;
  QString screenshot;
  int screenshot_at = -1;
};

void Print(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

class LinkSink : public QObject {
  Q_OBJECT

 public slots:
  void Open(const QUrl& url) { Print(QStringLiteral("opened\t") + url.toString()); }
};

launcher::CLauncherWnd* FindLauncherWindow() {
  dui::SApplication* app = dui::SApplication::Instance();
  if (!app) return nullptr;
  for (dui::SHostWnd* host : app->GetHosts())
    if (auto* window = dynamic_cast<launcher::CLauncherWnd*>(host)) return window;
  return nullptr;
}

class Observer : public QObject {
 public:
  explicit Observer(Actions actions) : actions_(std::move(actions)) {
    connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
    timer_.start(10);
    // Window messages run one per dispatcher event: looking before each one catches what
    // the previous one showed, however quickly the next follows.
    qApp->installEventFilter(this);
  }
  ~Observer() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (dynamic_cast<dui::QtDispatcher*>(target)) Record(FindLauncherWindow());
    return QObject::eventFilter(target, event);
  }

 private:
  void Record(launcher::CLauncherWnd* window) {
    if (!window) return;
    auto* info = window->FindChildByName2<dui::SStatic>(QStringLiteral("dx_Info"));
    auto* progress = window->FindChildByName2<dui::SProgress>(QStringLiteral("dx_progress"));
    const int value = progress ? progress->GetValue() : -1;
    const QString state = QStringLiteral("state\t%1\t%2\t%3\t%4")
                              .arg(info ? info->GetWindowText() : QStringLiteral("?"))
                              .arg(value)
                              .arg(window->isVisible() ? 1 : 0)
                              .arg(window->isMinimized() ? 1 : 0);
    if (state != last_state_) {
      Print(state);
      last_state_ = state;
    }
  }

  void Look() {
    launcher::CLauncherWnd* window = FindLauncherWindow();
    if (!window) return;
    Record(window);
    auto* progress = window->FindChildByName2<dui::SProgress>(QStringLiteral("dx_progress"));
    const int value = progress ? progress->GetValue() : -1;
    const bool shown = window->isVisible() && window->windowOpacity() >= 1.0;
    if (!shown) return;
    if (actions_.minimize_at >= 0 && value >= actions_.minimize_at && value < 100) {
      actions_.minimize_at = -1;
      if (auto* button = window->FindChildByName(QStringLiteral("launcher_min_btn")))
        QTest::mouseClick(button, Qt::LeftButton);
    }
    if (actions_.click_close) {
      actions_.click_close = false;
      if (auto* button = window->FindChildByName(QStringLiteral("launcher_close_btn")))
        QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
    if (actions_.click_link) {
      actions_.click_link = false;
      if (auto* link = window->FindChildByName(QStringLiteral("dx_manual_link")))
        QTest::mouseClick(link, Qt::LeftButton);
    }
    if (!actions_.screenshot.isEmpty() && value >= actions_.screenshot_at && value < 100 &&
        !window->isMinimized()) {
      window->raise();
      QScreen* screen = window->screen();
      QImage shot = screen ? screen->grabWindow(0, window->x(), window->y(), window->width(),
                                                window->height()).toImage()
                           : QImage();
      if (shot.isNull()) shot = window->grab().toImage();
      if (shot.save(actions_.screenshot)) Print(QStringLiteral("shot\t") + actions_.screenshot);
      actions_.screenshot.clear();
    }
  }

  Actions actions_;
  QTimer timer_;
  QString last_state_;
};

}  // namespace

int main(int argc, char** argv) {
  Actions actions;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--minimize-at" && has_value) actions.minimize_at = std::atoi(argv[++i]);
    else if (arg == "--click-link") actions.click_link = true;
    else if (arg == "--click-close") actions.click_close = true;
    else if (arg == "--screenshot" && has_value) actions.screenshot = QString::fromLocal8Bit(argv[++i]);
    else if (arg == "--screenshot-at" && has_value) actions.screenshot_at = std::atoi(argv[++i]);
  }
  QApplication qt(argc, argv);
  LinkSink sink;
  QDesktopServices::setUrlHandler(QStringLiteral("http"), &sink, "Open");
  int result = 0;
  {
    Observer observer(actions);
    result = launcher::RunLauncherWindow(argc, argv);
  }
  QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
  Print(QStringLiteral("result\t%1").arg(result));
  return 0;
}

#include "launcher_window_probe.moc"
