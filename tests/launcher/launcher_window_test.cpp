// The launcher window under X: the installer served by platform-sim (paced, so the bar
// has something to follow), the stand-in installer providing libraries, and what the
// window shows at each step, seen through the probe (the window run as QRLauncher runs it)
// or, for the whole program, through the system layer and the stand-ins' journal.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <functional>

#include "common/win/window_messages.h"
#include "launcher/launcher_window_names.h"
#include "tests/launcher/launcher_testbed.h"
#include "tools/platform-sim/sim_harness.h"

using namespace qr;

namespace fs = std::filesystem;

namespace {

using qrtest::LauncherTestBed;
using qrtest::PeerProcess;

// These are the dx_Info texts the tests expect, compared verbatim with what the probe reports.
const std::string kDownloading = "正在下载DirectX在线安装包";
const std::string kDownloaded = "下载成功，正在安装...";
const std::string kDownloadFailed = "下载失败，请选择手动下载...";
const std::string kInstallFailed = "安装失败，请选择手动下载...";
// The path platform-sim serves; appended to its http_base, it becomes QRL_DX_URL.
constexpr char kInstallerPath[] = "/download/dxwebsetup.exe";
// The bound for each wait on the probe or the journal, unless a test gives its own.
constexpr auto kLimit = std::chrono::seconds(60);

// One "state" line of the probe.
struct WindowState {
  std::string info;
  // Stays -1 when the probe found no progress bar.
  int progress = -1;
  bool visible = false;
  bool minimized = false;
};

// Reads the probe's report line by line and keeps what it saw.
class ProbeReport {
 public:
  explicit ProbeReport(std::unique_ptr<PeerProcess> probe) : probe_(std::move(probe)) {}

  // Reads until a line satisfies `match` (a "kind" and its fields); false at the limit or
  // the end of the report.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& match,
               std::chrono::milliseconds limit = kLimit) {
    // One deadline covers the whole call, however many lines come before the match.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      const std::optional<std::string> line = probe_->NextLine(left);
      // NextLine gives nothing at the limit or when the probe's output has ended.
      if (!line) return false;
      std::vector<std::string> fields;
      size_t from = 0;
      // Splits on tabs; a line without one gives a single field, so fields[0] always exists.
      for (size_t tab; (tab = line->find('\t', from)) != std::string::npos; from = tab + 1)
        fields.push_back(line->substr(from, tab - from));
      fields.push_back(line->substr(from));
      // A state line must have exactly five fields. An info text holding a tab would be kept in
      // lines_ but not in states_.
      if (fields[0] == "state" && fields.size() == 5) {
        states_.push_back({fields[1], std::stoi(fields[2]), fields[3] == "1", fields[4] == "1"});
      } else if (fields[0] == "result" && fields.size() == 2) {
        result_ = std::stoi(fields[1]);
      }
      // Lines are recorded before matching, so the line that ends the wait is already in states()
      // and lines().
      lines_.push_back(fields);
      if (match(fields)) return true;
    }
  }
  bool WaitForInfo(const std::string& info, std::chrono::milliseconds limit = kLimit) {
    return WaitFor([&](const auto& f) { return f[0] == "state" && f[1] == info; }, limit);
  }
  bool WaitForResult() { return WaitFor([](const auto& f) { return f[0] == "result"; }); }

  const std::vector<WindowState>& states() const { return states_; }
  std::optional<int> result() const { return result_; }
  const std::vector<std::vector<std::string>>& lines() const { return lines_; }
  // Needs at least one recorded state.
  const WindowState& last() const { return states_.back(); }
  // Looks only at the states read so far; a later state is not seen until a WaitFor reads it.
  bool Saw(const std::string& info) const {
    for (const WindowState& s : states_)
      if (s.info == info) return true;
    return false;
  }

 private:
  std::unique_ptr<PeerProcess> probe_;
  std::vector<WindowState> states_;
  std::vector<std::vector<std::string>> lines_;
  std::optional<int> result_;
};

class LauncherWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bed_.AddProgram(LAUNCHER_WINDOW_PROBE_PATH);
    bed_.SetEnv("QRBA_HELP_HOST", "help.test:8080");
    installer_ = bed_.folder() + "/../installer-served";
    fs::copy_file(LAUNCHER_STANDIN_PATH, installer_);
  }

  // platform-sim serving the stand-in installer over about two seconds, with its digest
  // configured; `extra` adds or replaces options.
  void ServeInstaller(std::vector<std::string> options = {}, const std::string& file = "") {
    const std::string served = file.empty() ? installer_ : file;
    if (options.empty()) {
      // The rate is half the size per second; for example, 900000 bytes are served at 450000. The
      // max keeps a file under two bytes from getting a rate of 0.
      const auto size = fs::file_size(served);
      options = {"--serve", std::string(kInstallerPath) + "=" + served, "--serve-rate",
                 std::to_string(std::max<uintmax_t>(size / 2, 1))};
    }
    // Options passed in replace the defaults wholly, and `file` then names the served file for the
    // digest.
    sim_ = std::make_unique<qrtest::PlatformSim>(options);
    ASSERT_TRUE(sim_->ready());
    bed_.SetEnv("QRL_DX_URL", sim_->http_base() + kInstallerPath);
    // These are set after the server is up and before StartProbe, so the probe's process inherits
    // both. A later SetEnv of the same name overrides them.
    bed_.SetEnv("QRL_DX_SHA256", qrtest::Sha256OfFile(served));
  }

  ProbeReport StartProbe(const std::vector<std::string>& args = {}) {
    return ProbeReport(bed_.Start(args, fs::path(LAUNCHER_WINDOW_PROBE_PATH).filename().string()));
  }

  LauncherTestBed bed_;
  std::string installer_;
  std::unique_ptr<qrtest::PlatformSim> sim_;
};

TEST_F(LauncherWindowTest, DownloadsWithProgressRunsTheInstallerAndClosesOnSuccess) {
  bed_.AddDxLibraries({"D3DX10_43.DLL", "D3D10_1.DLL", "DXGI.DLL"});
  const std::string gate = bed_.folder() + "/../installer-gate";
  bed_.SetEnv("QRL_STANDIN_GATE", gate);
  // D3DCompiler_43.DLL is the one library not added, so the installer's copy completes the set.
  bed_.SetEnv("QRL_STANDIN_PROVIDES", "D3DCompiler_43.DLL");
  // Stale bytes sit at the download target; the digest comparison below shows that the download
  // replaced them.
  qrtest::WriteFileText(bed_.installer_target(), "stale, from an earlier run");
  ServeInstaller();
  const std::string shot_dir = qrtest::BuildDir() + "/screenshots";
  fs::create_directories(shot_dir);
  const std::string shot = shot_dir + "/launcher_window_download.png";
  fs::remove(shot);
  // The probe saves one screenshot once the bar reaches 35, before 100 and while the window is not
  // minimised.
  ProbeReport probe = StartProbe({"--screenshot", shot, "--screenshot-at", "35"});

  ASSERT_TRUE(probe.WaitForInfo(kDownloaded)) << "no end of the download";
  ASSERT_FALSE(probe.states().empty());
  EXPECT_EQ(probe.states().front().info, kDownloading);
  EXPECT_EQ(probe.states().front().progress, 0);
  // The bar followed the download: it only grew, through values between the ends, to 100.
  int previous = 0, between = 0;
  for (const WindowState& s : probe.states()) {
    EXPECT_GE(s.progress, previous);
    previous = s.progress;
    if (s.progress > 0 && s.progress < 100) ++between;
  }
  EXPECT_GE(between, 3);
  EXPECT_EQ(probe.last().progress, 100);
  EXPECT_TRUE(probe.last().visible);

  // While the installer runs the window says so and waits.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return bed_.IndexOf("start", "dxwebsetup.exe") >= 0; }, kLimit));
  const auto started = bed_.Events("start", "dxwebsetup.exe");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0][2], bed_.folder()) << "the installer runs in the launcher's folder";
  EXPECT_EQ(qrtest::Sha256OfFile(bed_.installer_target()), qrtest::Sha256OfFile(installer_))
      << "the stale file was replaced by the download";
  // The installer is held at its gate, so the text has not moved on.
  EXPECT_EQ(probe.last().info, kDownloaded);

  qrtest::WriteFileText(gate, "");
  ASSERT_TRUE(probe.WaitForResult());
  // 1 is the window's success value.
  EXPECT_EQ(probe.result(), 1);
  // This is read without polling after the result, so the window ended only after the installer
  // did.
  EXPECT_EQ(bed_.Events("end", "dxwebsetup.exe").size(), 1u);

  // The screenshot of the window in mid-download, for a person to look at.
  EXPECT_TRUE(fs::exists(shot));
}

TEST_F(LauncherWindowTest, InstallerThatLeavesOneLibraryMissingEndsInFailureWithTheWindowOpen) {
  // Only one library is present, and the installer provides two more. That leaves
  // D3DCompiler_43.DLL missing, and with no gate the installer runs at once.
  bed_.AddDxLibraries({"D3DX10_43.DLL"});
  bed_.SetEnv("QRL_STANDIN_PROVIDES", "D3D10_1.DLL,DXGI.DLL");
  ServeInstaller();
  ProbeReport probe = StartProbe();
  ASSERT_TRUE(probe.WaitForInfo(kInstallFailed));
  EXPECT_TRUE(probe.Saw(kDownloaded));
  EXPECT_EQ(bed_.Events("end", "dxwebsetup.exe").size(), 1u);
  // The installer did run and copy its libraries; the failure comes from the check after it.
  EXPECT_TRUE(fs::exists(bed_.folder() + "/DXGI.DLL"));
  // The window stays for the streamer to read it.
  EXPECT_FALSE(probe.WaitFor([](const auto& f) { return f[0] == "result" || (f[0] == "state" && f[3] == "0"); },
                             std::chrono::milliseconds(1500)));
  EXPECT_TRUE(probe.last().visible);
}

TEST_F(LauncherWindowTest, AFailedDownloadSaysSoAndRunsNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
  };
  // The first case gets a 404 by serving only another path; the second gets a response without
  // Content-Length.
  const std::vector<Case> cases = {
      {"status 404", {"--serve", "/download/other.exe=" + installer_}},
      {"no Content-Length", {"--serve-unsized", std::string(kInstallerPath) + "=" + installer_}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh bed per case gives each its own stale installer and journal, while bed_'s settings
    // such as QRBA_HELP_HOST stay in effect underneath.
    LauncherTestBed bed;
    bed.AddProgram(LAUNCHER_WINDOW_PROBE_PATH);
    bed.AddDxLibraries({"D3DX10_43.DLL"});
    qrtest::WriteFileText(bed.installer_target(), "stale");
    qrtest::PlatformSim sim(c.options);
    ASSERT_TRUE(sim.ready());
    bed.SetEnv("QRL_DX_URL", sim.http_base() + kInstallerPath);
    // This is the real installer's digest, so only the download can fail.
    bed.SetEnv("QRL_DX_SHA256", qrtest::Sha256OfFile(installer_));
    ProbeReport probe(bed.Start({}, fs::path(LAUNCHER_WINDOW_PROBE_PATH).filename().string()));
    ASSERT_TRUE(probe.WaitForInfo(kDownloadFailed));
    EXPECT_TRUE(probe.last().visible);
    EXPECT_FALSE(probe.Saw(kDownloaded));
    EXPECT_FALSE(fs::exists(bed.installer_target())) << "the stale installer is deleted first";
    EXPECT_TRUE(bed.Events("start", "dxwebsetup.exe").empty());
  }
}

TEST_F(LauncherWindowTest, AnEmptyInstallerKeepsTheBarAtZeroAndReportsTheEndOfTheDownloadThenTheTest) {
  bed_.AddDxLibraries({"D3DX10_43.DLL"});
  const std::string empty = bed_.folder() + "/../empty";
  qrtest::WriteFileText(empty, "");
  // Options are given, so there is no paced rate. The empty file is named so that the configured
  // digest is the empty file's and the download itself succeeds.
  ServeInstaller({"--serve", std::string(kInstallerPath) + "=" + empty}, empty);
  ProbeReport probe = StartProbe();
  ASSERT_TRUE(probe.WaitForInfo(kInstallFailed));
  std::vector<std::string> texts;
  for (const WindowState& s : probe.states()) {
    // With nothing to receive, the bar never moves from 0.
    EXPECT_EQ(s.progress, 0);
    // Consecutive states with the same text are folded, leaving the order of the texts shown.
    if (texts.empty() || texts.back() != s.info) texts.push_back(s.info);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{kDownloading, kDownloaded, kInstallFailed}));
  // The empty download is left at the target.
  EXPECT_TRUE(fs::exists(bed_.installer_target()));
  EXPECT_EQ(fs::file_size(bed_.installer_target()), 0u);
}

TEST_F(LauncherWindowTest, AnInstallerWithTheWrongDigestIsNeverRun) {
  bed_.AddDxLibraries({"D3DX10_43.DLL", "D3D10_1.DLL", "DXGI.DLL"});
  bed_.SetEnv("QRL_STANDIN_PROVIDES", "D3DCompiler_43.DLL");
  ServeInstaller();
  // This is set after ServeInstaller, so the probe inherits this well-formed digest rather than
  // the served file's.
  bed_.SetEnv("QRL_DX_SHA256", std::string(64, 'a'));
  ProbeReport probe = StartProbe();
  ASSERT_TRUE(probe.WaitForInfo(kInstallFailed));
  EXPECT_TRUE(probe.Saw(kDownloaded));
  EXPECT_TRUE(bed_.Events("start", "dxwebsetup.exe").empty());
  // The installer never ran, so the library it would have copied is absent.
  EXPECT_FALSE(fs::exists(bed_.folder() + "/D3DCompiler_43.DLL"));
}

// A user of this machine for one test (root only), removed again at its end.
class ThrowawayUser {
 public:
  // Removes a same-named user left by a killed run, then adds a system user without a home or
  // login. The uid stays 0 when useradd fails, which made() reads as not made.
  explicit ThrowawayUser(const std::string& name) : name_(name) {
    std::system(("userdel " + name_ + " >/dev/null 2>&1").c_str());  // a leftover of a killed run
    if (std::system(("useradd --system --no-create-home --shell /usr/sbin/nologin " + name_).c_str()) != 0) return;
    if (const passwd* pw = getpwnam(name_.c_str())) {
      uid_ = pw->pw_uid;
      gid_ = pw->pw_gid;
    }
  }
  ~ThrowawayUser() { std::system(("userdel " + name_ + " >/dev/null 2>&1").c_str()); }
  bool made() const { return uid_ != 0; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

 private:
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

void ChownTree(const std::string& root, uid_t uid, gid_t gid) {
  // lchown changes a link itself, not its target, and the directory iterator does not follow
  // directory links either.
  ASSERT_EQ(lchown(root.c_str(), uid, gid), 0) << root;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    ASSERT_EQ(lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
}

// A shared temporary folder (1777) where another user left the installer's name, as a
// file or as a link to one of the streamer's own files: the launcher, run by the streamer,
// downloads into its own folder, installs, and leaves both alone.
TEST_F(LauncherWindowTest, AnotherUsersLeftoversInASharedTempFolderNeitherBlockNorRedirectTheInstall) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the leftovers' owner and the streamer are two users";
  // The pid in the name keeps parallel runs apart.
  ThrowawayUser streamer("qrtest-dx-" + std::to_string(getpid()));
  ASSERT_TRUE(streamer.made()) << "useradd failed";
  // Beds the streamer can reach: under a folder anyone may pass through.
  qrtest::ScopedEnv system_temp("TMPDIR", "/tmp");
  qrtest::TempDir passable;
  // Mode 0711 lets others pass through passable but not list it.
  fs::permissions(passable.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  // The beds below are then made inside passable.
  qrtest::ScopedEnv bed_parent("TMPDIR", passable.path().c_str());
  for (const bool as_link : {false, true}) {
    SCOPED_TRACE(as_link ? "a link" : "a file");
    LauncherTestBed bed;
    bed.AddProgram(LAUNCHER_WINDOW_PROBE_PATH);
    bed.AddDxLibraries({"D3DX10_43.DLL", "D3D10_1.DLL", "DXGI.DLL"});
    bed.SetEnv("QRL_STANDIN_PROVIDES", "D3DCompiler_43.DLL");
    bed.SetEnv("QT_QPA_PLATFORM", "offscreen");
    const std::string own_file = bed.home() + "/notes.txt";
    qrtest::WriteFileText(own_file, "the streamer's own");
    // The streamer owns the whole home, so it can write the journal there; anything made after
    // this stays root's.
    ChownTree(bed.home(), streamer.uid(), streamer.gid());

    // Made by root, the other user: the streamer can neither delete nor replace them.
    const std::string shared = bed.home() + "/shared-tmp";
    fs::create_directory(shared);
    // Mode 1777 lets anyone create files, but only the owner, root here, may delete or rename
    // them.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const std::string leftover = shared + "/dxwebsetup.exe";
    if (as_link) {
      // A root-owned link pointing at the streamer's own notes file.
      fs::create_symlink(own_file, leftover);
    } else {
      qrtest::WriteFileText(leftover, "left over");
    }
    // The launcher's temp folder is now the shared one, which holds the leftover under the
    // installer's name.
    bed.SetEnv("TMPDIR", shared);
    qrtest::PlatformSim sim({"--serve", std::string(kInstallerPath) + "=" + installer_});
    ASSERT_TRUE(sim.ready());
    bed.SetEnv("QRL_DX_URL", sim.http_base() + kInstallerPath);
    bed.SetEnv("QRL_DX_SHA256", qrtest::Sha256OfFile(installer_));

    // setpriv sets the real and effective uid and gid to the streamer's and drops supplementary
    // groups before running the probe.
    ProbeReport probe(std::make_unique<PeerProcess>(
        std::vector<std::string>{"--reuid=" + std::to_string(streamer.uid()),
                                 "--regid=" + std::to_string(streamer.gid()), "--clear-groups",
                                 bed.folder() + "/" + fs::path(LAUNCHER_WINDOW_PROBE_PATH).filename().string()},
        "/usr/bin/setpriv"));
    // On failure, the last window text is shown.
    ASSERT_TRUE(probe.WaitForResult()) << (probe.states().empty() ? "" : probe.last().info);
    EXPECT_EQ(probe.result(), 1);
    EXPECT_EQ(bed.Events("end", "dxwebsetup.exe").size(), 1u);
    // Neither the linked-to file nor the leftover was changed.
    EXPECT_EQ(qrtest::ReadFileText(own_file), "the streamer's own");
    if (as_link) {
      EXPECT_TRUE(fs::is_symlink(leftover));
    } else {
      EXPECT_EQ(qrtest::ReadFileText(leftover), "left over");
    }
  }
}

TEST_F(LauncherWindowTest, MinimisingDuringTheDownloadDoesNotStopIt) {
  bed_.AddDxLibraries({"D3DX10_43.DLL", "D3D10_1.DLL", "DXGI.DLL"});
  bed_.SetEnv("QRL_STANDIN_PROVIDES", "D3DCompiler_43.DLL");
  ServeInstaller();
  // The probe clicks the minimise button once the bar reaches 10, and only while it is below 100.
  ProbeReport probe = StartProbe({"--minimize-at", "10"});
  ASSERT_TRUE(probe.WaitFor([](const auto& f) { return f[0] == "state" && f[4] == "1"; }))
      << "the minimise button did not minimise";
  const int progress_when_minimised = probe.last().progress;
  // The window was minimised before the download finished, so the later success shows the download
  // went on.
  EXPECT_LT(progress_when_minimised, 100);
  ASSERT_TRUE(probe.WaitForResult());
  EXPECT_EQ(probe.result(), 1);
  EXPECT_TRUE(probe.Saw(kDownloaded));
  EXPECT_EQ(bed_.Events("end", "dxwebsetup.exe").size(), 1u);
}

TEST_F(LauncherWindowTest, ManualDownloadOpensTheHelpPageAndTheWindowStays) {
  bed_.AddDxLibraries({"D3DX10_43.DLL"});
  // No installer is served, so the bed's default URL fails at once. The probe clicks
  // dx_manual_link as soon as the window is fully shown.
  ProbeReport probe = StartProbe({"--click-link"});
  ASSERT_TRUE(probe.WaitFor([](const auto& f) { return f[0] == "opened"; }));
  // The help URL is built on QRBA_HELP_HOST as SetUp set it, and lines().back() is the opened line
  // because WaitFor stops at it.
  EXPECT_EQ(probe.lines().back(), (std::vector<std::string>{"opened", "http://help.test:8080/help/detail?id=55"}));
  EXPECT_FALSE(probe.WaitFor([](const auto& f) { return f[0] == "result" || (f[0] == "state" && f[3] == "0"); },
                             std::chrono::milliseconds(1500)));
  EXPECT_TRUE(probe.last().visible);
}

// The close button (a click, not only the window manager's WM_CLOSE) ends the window
// without success: the launcher then starts nothing.
TEST_F(LauncherWindowTest, TheCloseButtonEndsTheWindowWithoutSuccess) {
  bed_.AddDxLibraries({"D3DX10_43.DLL"});
  // The probe clicks launcher_close_btn as soon as the window is fully shown.
  ProbeReport probe = StartProbe({"--click-close"});
  ASSERT_TRUE(probe.WaitForResult());
  // 0 is the window's result without success.
  EXPECT_EQ(probe.result(), 0);
  EXPECT_TRUE(probe.Saw(kDownloading));
}

// The whole program: QRLauncher finds a library missing, shows its window (another
// launcher started meanwhile ends at once), and after the installer hands over.
TEST_F(LauncherWindowTest, TheLauncherShowsItsWindowThenHandsOverAfterTheInstaller) {
  bed_.AddDxLibraries({"D3DX10_43.DLL", "D3D10_1.DLL", "DXGI.DLL"});
  bed_.AddStandin("updata.exe");
  bed_.AddStandin("QuorinTool.exe");
  // The gate keeps the installer running while a second launcher is started.
  const std::string gate = bed_.folder() + "/../installer-gate";
  bed_.SetEnv("QRL_STANDIN_GATE", gate);
  bed_.SetEnv("QRL_STANDIN_PROVIDES", "D3DCompiler_43.DLL");
  ServeInstaller();
  auto launcher = bed_.Start();
  win::HWND window = 0;
  ASSERT_TRUE(qrtest::WaitUntil(
      [&] {
        // The window is found through the system layer by class and title, and polled for until it
        // exists and is visible.
        window = win::FindWindow(std::string(launcher::kLauncherHostClass), std::string(launcher::kLauncherWindowTitle));
        return window != 0 && win::IsWindowVisible(window);
      },
      kLimit));

  auto second = bed_.Start();
  const std::optional<int> second_status = second->Wait(std::chrono::seconds(20));
  ASSERT_TRUE(second_status && WIFEXITED(*second_status));
  EXPECT_EQ(WEXITSTATUS(*second_status), 0);
  // DXGI.DLL was loaded only by the first launcher; the second ended before checking libraries.
  EXPECT_EQ(bed_.Events("load", "DXGI.DLL").size(), 1u) << "the second launcher tested the libraries";

  ASSERT_TRUE(qrtest::WaitUntil([&] { return bed_.IndexOf("start", "dxwebsetup.exe") >= 0; }, kLimit));
  qrtest::WriteFileText(gate, "");
  const std::optional<int> status = launcher->Wait(kLimit);
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  ASSERT_TRUE(qrtest::WaitUntil([&] { return bed_.IndexOf("start", "QuorinTool.exe") >= 0; }));
  // The journal order is: the installer ends, then the updater starts; the updater ends, then the
  // broadcaster starts.
  EXPECT_LT(bed_.IndexOf("end", "dxwebsetup.exe"), bed_.IndexOf("start", "updata.exe"));
  EXPECT_LT(bed_.IndexOf("end", "updata.exe"), bed_.IndexOf("start", "QuorinTool.exe"));
  // The window made the launcher's folder the current one, which the programs inherit.
  EXPECT_EQ(bed_.Events("start", "QuorinTool.exe")[0][2], bed_.folder());
  // The window handle found earlier no longer names a window.
  EXPECT_FALSE(win::IsWindow(window));
}

TEST_F(LauncherWindowTest, ClosingTheWindowDuringTheDownloadEndsTheLauncherWithoutStartingAnything) {
  bed_.AddDxLibraries({"D3DX10_43.DLL", "D3D10_1.DLL", "DXGI.DLL"});
  bed_.AddStandin("updata.exe");
  bed_.AddStandin("QuorinTool.exe");
  bed_.SetEnv("QRL_STANDIN_PROVIDES", "D3DCompiler_43.DLL");
  // A download that would take about a minute.
  const auto size = fs::file_size(installer_);
  ServeInstaller({"--serve", std::string(kInstallerPath) + "=" + installer_, "--serve-rate",
                  std::to_string(std::max<uintmax_t>(size / 60, 1))});
  auto launcher = bed_.Start();
  win::HWND window = 0;
  ASSERT_TRUE(qrtest::WaitUntil(
      [&] {
        window = win::FindWindow(std::string(launcher::kLauncherHostClass), std::string(launcher::kLauncherWindowTitle));
        return window != 0 && win::IsWindowVisible(window);
      },
      kLimit));
  // Once the download is under way.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return fs::exists(bed_.installer_target()); }, kLimit));
  // Posts the window manager's close message, unlike the probe's button click.
  ASSERT_TRUE(win::PostMessage(window, win::WM_CLOSE, 0, 0));
  const std::optional<int> status = launcher->Wait(std::chrono::seconds(20));
  ASSERT_TRUE(status) << "the launcher did not end with its window";
  ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_TRUE(bed_.Events("start", "updata.exe").empty());
  EXPECT_TRUE(bed_.Events("start", "QuorinTool.exe").empty());
  // The installer was never run, so the launcher ended with nothing started.
  EXPECT_TRUE(bed_.Events("start", "dxwebsetup.exe").empty());
}

}  // namespace
