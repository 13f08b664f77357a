/*
 * Runs the assistant under test and drives it from outside. AssistantProcess spawns a private copy
 * of the built binary, with stdout and stderr going to one file, and reaps it through Running,
 * WaitForExit or its destructor. The other helpers find its window through both the win layer and
 * the X server, send mouse and keyboard input and take screenshots by running xdotool and import,
 * and read or write the settings file at the resolved data folder.
 */
#include "tests/qrtvassit/windows/assistant_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <filesystem>
#include <thread>

#include "common/win/profile.h"
#include "qrtvassit/shell/settings_store.h"

using namespace qr;

// Passed to posix_spawn so the assistant inherits the test's environment, including variables set
// by ScopedEnv.
extern char** environ;

namespace qrtest {
namespace {

std::string AssistantPath() { return BuildDir() + "/qrtvassit/QuorinBarrageTool"; }

// Waits up to 15 s; a program that hangs is killed and yields an empty string. A non-zero exit
// records a failure with its stderr but still returns stdout.
QString Run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(15000)) {
    process.kill();
    ADD_FAILURE() << program.toStdString() << " did not finish";
    return {};
  }
  EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << " " << args.join(u' ').toStdString() << ": "
                                   << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

void Xdotool(const QStringList& args) { Run(QStringLiteral("xdotool"), args); }

}  // namespace

// copy_file throws if the target already exists, so each dir_ holds one copy. Spawning the copy
// rather than the built file lets each process run from its own folder.
AssistantProcess::AssistantProcess(std::vector<std::string> args) {
  const std::string copy = dir_ / "QuorinBarrageTool";
  std::filesystem::copy_file(AssistantPath(), copy);
  std::vector<std::string> all{copy};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = dir_ / "output.txt";
  // The open must come before the dup2, since fd 1 is what gets duplicated onto fd 2; both streams
  // end up in one truncated output.txt.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // With pid_ at -1, Running returns false, so the destructor never signals an invalid pid.
  if (posix_spawn(&pid_, copy.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_GT(pid_, 0) << "cannot start " << copy;
}

// A child still running at scope end is killed and reaped, so no run leaves an assistant behind
// for the next one.
AssistantProcess::~AssistantProcess() {
  if (Running()) {
    kill(pid_, SIGKILL);
    WaitForExit(std::chrono::seconds(10));
  }
}

bool AssistantProcess::Running() {
  // Once an exit code is recorded the child has been reaped, and waitpid is not called again on
  // that pid.
  if (pid_ <= 0 || exit_code_) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return true;
  // An exit by signal is reported shell-style: SIGKILL (9) gives 128 + 9 = 137.
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

std::optional<int> AssistantProcess::WaitForExit(std::chrono::milliseconds limit) {
  // If the limit passes while the child still runs, exit_code_ is still empty and the caller gets
  // no value.
  WaitUntil([&] { return !Running(); }, limit);
  return exit_code_;
}

// On timeout this returns the last handle found, which may be 0 or not yet visible; callers check
// it against 0.
win::HWND WaitForAssistantWindow(const std::string& title, std::chrono::milliseconds limit) {
  win::HWND hwnd = 0;
  WaitUntil(
      [&] {
        hwnd = win::FindWindow(std::string("RERozivud"), title);
        if (hwnd == 0 || !win::IsWindowVisible(hwnd)) return false;
        // Shown by the program and mapped by the X server, so a click can reach it.
        const unsigned long xwindow = XWindowByTitle(title);
        return xwindow != 0 && XWindowViewable(xwindow);
      },
      limit);
  return hwnd;
}

QRect WindowRect(win::HWND hwnd) {
  const std::optional<win::Rect> r = win::GetWindowRect(hwnd);
  if (!r) return {};
  return QRect(r->left, r->top, r->width(), r->height());
}

void MoveTo(QPoint screen) {
  Xdotool({QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y())});
}

void ClickAt(QPoint screen, int button) {
  Xdotool({QStringLiteral("mousemove"), QString::number(screen.x()), QString::number(screen.y()),
           QStringLiteral("click"), QString::number(button)});
}

// The press, midpoint and release are each separated by 0.2 s, so the application sees motion. For
// example, a drag from (100,100) to (300,200) passes (200,150).
void Drag(QPoint from, QPoint to) {
  Xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
           QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.2"),
           QStringLiteral("mousemove"), QString::number((from.x() + to.x()) / 2),
           QString::number((from.y() + to.y()) / 2), QStringLiteral("sleep"), QStringLiteral("0.2"),
           QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
           QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mouseup"), QStringLiteral("1")});
}

void TypeText(const std::string& text) {
  Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QString::fromStdString(text)});
}

void PressKey(const std::string& key) { Xdotool({QStringLiteral("key"), QString::fromStdString(key)}); }

void HoldKey(const std::string& key, std::chrono::milliseconds duration) {
  // xdotool takes seconds, so 1500 ms becomes 1.5.
  Xdotool({QStringLiteral("keydown"), QString::fromStdString(key), QStringLiteral("sleep"),
           QString::number(duration.count() / 1000.0), QStringLiteral("keyup"), QString::fromStdString(key)});
}

unsigned long XWindowByTitle(const std::string& title) {
  QProcess process;
  process.start(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^%1$").arg(QString::fromStdString(title))});
  if (!process.waitForFinished(15000)) return 0;
  const QStringList ids = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  // With several matches the last id is used; a timeout or no match gives 0.
  return ids.isEmpty() ? 0 : ids.last().toULong();
}

QImage Screenshot(const QRect& rect, const std::string& name) {
  const QString dir = QString::fromStdString(BuildDir()) + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  const QString path = dir + u'/' + QString::fromStdString(name) + QStringLiteral(".png");
  // The crop geometry is WxH+X+Y. +repage drops the offset, so the PNG starts at its own origin.
  Run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                 QStringLiteral("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y()),
                                 QStringLiteral("+repage"), path});
  return QImage(path);
}

std::string SettingsPath(bool standalone) {
  return qrba::ResolveDataFolder(standalone) + "/profiles/" + qrba::kSettingsFileName;
}

std::string SettingValue(bool standalone, const std::string& key) {
  // "<missing>" lets tests tell an absent key from an empty value.
  return win::ReadProfileString(SettingsPath(standalone), qrba::kSettingsSection, key, "<missing>");
}

void WriteSetting(bool standalone, const std::string& key, const std::string& value) {
  // The profiles folder may not exist yet in a fresh home, so it is created before the write.
  std::filesystem::create_directories(std::filesystem::path(SettingsPath(standalone)).parent_path());
  win::WriteProfileString(SettingsPath(standalone), qrba::kSettingsSection, key, value);
}

}  // namespace qrtest
