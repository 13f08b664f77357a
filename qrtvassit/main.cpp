// QuorinBarrageTool: start-up, the windows, tear-down.
//   QuorinBarrageTool          standalone: the login window asks for the room number
//   QuorinBarrageTool 123      embedded: room 123, started by the broadcaster program
// QRBA_SHOW=0 starts the barrage window hidden; the Qt platform comes from QT_QPA_PLATFORM.
#include <QApplication>
#include <QDir>

#include "common/dui/app.h"
#include "common/win/folders.h"
#include "common/win/info_options.h"
#include "qrtvassit/shell/barrage_log.h"
#include "qrtvassit/shell/crash_filter.h"
#include "qrtvassit/shell/run_mode.h"
#include "qrtvassit/shell/settings_store.h"
#include "qrtvassit/windows/assistant_toolkit.h"
#include "qrtvassit/windows/barrage_wnd.h"
#include "qrtvassit/windows/login_wnd.h"

using namespace qr;

namespace {

constexpr win::ProgramInfo kInfo{
    "QuorinBarrageTool",
    "The barrage assistant: the live room's chat, gifts and notices in a narrow window that\n"
    "stays on top beside the broadcaster program.\n\n"
    "  (no argument)  standalone: a login window asks for the public room number\n"
    "  ROOM           embedded: the room's channel id, as the broadcaster program starts it\n"
    "  --help         this text\n"
    "  --version      the version\n\n"
    "QRBA_SHOW=0 starts the window hidden; QRBA_API_HOST and QRBA_WEB_HOST name the\n"
    "platform's hosts; settings and the chat log live under $XDG_DATA_HOME (~/.local/share).\n",
    "[ROOM]"};

// Standalone mode: the login window; true when it resolved a room.
bool RunLogin(dui::SApplication& app) {
  qrba::Clogin login;
  if (!login.Create()) return false;  // Create delivers WM_INITDIALOG
  login.CenterWindow();
  login.ShowWindow(dui::SW_SHOWNORMAL);
  app.Run(&login);
  return login.Result() >= 0;
}

void RunBarrage(dui::SApplication& app) {
  qrba::CBarrage barrage;
  // Create delivers WM_INITDIALOG, where the window places itself beside the broadcaster.
  if (!barrage.Create()) return;
  // A shown window stays where it was placed, kept inside its monitor's work area; a
  // hidden one is centred in that work area.
  if (barrage.isVisible()) barrage.CenterWindow(&barrage);
  else barrage.CenterWindow();
  barrage.ShowWindow(dui::SW_SHOWNORMAL);
  app.Run(&barrage);
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before any window or display is needed (a room number is never "--help").
  if (const auto code = win::AnswerInfoOption(argc, argv, kInfo)) return *code;

  // The room number and the show command, before any toolkit sees the arguments.
  qrba::RecordStartup(argc, argv);

  // Crash reporter: the fatal-signal handler is installed here, before anything else
  // can fail.
  qrba::InstallCrashFilter();

  // Sockets and COM need no set-up on this system, and no exception policy of the
  // system swallows faults in callbacks.
  int qt_argc = 1;
  QApplication qt(qt_argc, argv);
  QDir::setCurrent(QString::fromStdString(win::ExecutableFolder()));

  {
    dui::SApplication app(QString::fromLatin1(qrba::kAssistantHostClass));
    qrba::RegisterAssistantClasses(app);
    qrba::AddAssistantResources(app);

    const bool standalone = qrba::IsStandaloneMode();
    qrba::OpenTodaysBarrageLog(standalone, win::ExecutableFolder());
    qrba::InitSettingsFile(qrba::ResolveDataFolder(), qrba::kSettingsFileName);

    if (!standalone || RunLogin(app)) RunBarrage(app);
  }
  qrba::CloseBarrageLog();
  return 0;
}
