// QRLauncher as a program, without its window: one launcher at a time, the DirectX check,
// the updater and the broadcaster beside it. The display is unusable here, so a launcher
// that tried to open a window would fail instead of passing unnoticed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>

#include "launcher/dx_check.h"
#include "launcher/file_digest.h"
#include "tests/launcher/launcher_testbed.h"

using namespace qr;

namespace fs = std::filesystem;

namespace {

using qrtest::LauncherTestBed;
using qrtest::PeerProcess;

// Host and port must agree with QRBA_WEB_HOST as the test bed sets it, because the URL the updater
// receives is checked character for character.
constexpr char kManifestUrl[] = "http://updates.test:8123/download/update.json";

class LauncherRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These go into the process environment through bed_, which lives to the end of the test, so
    // beds a test makes locally also run their launchers under them.
    bed_.SetEnv("QT_QPA_PLATFORM", "xcb");
    bed_.SetEnv("DISPLAY", ":31999");  // no X server there
  }

  // Runs QRLauncher to its end; its exit code, or -1 when it did not end in time.
  int RunLauncher() {
    auto launcher = bed_.Start();
    const std::optional<int> status = launcher->Wait(std::chrono::seconds(30));
    // A launcher killed by a signal also yields -1, so a crash cannot be read as exit code 0.
    if (!status || !WIFEXITED(*status)) return -1;
    return WEXITSTATUS(*status);
  }

  LauncherTestBed bed_;
};

TEST_F(LauncherRunTest, WithTheFourLibrariesTheUpdaterRunsToItsEndBeforeTheBroadcasterStarts) {
  bed_.AddAllDxLibraries();
  bed_.AddStandin("updata.exe");
  bed_.AddStandin("QuorinTool.exe");
  ASSERT_EQ(RunLauncher(), 0);
  // The broadcaster's start line can be written after the launcher has ended, so it is polled for
  // instead of read once.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return bed_.IndexOf("start", "QuorinTool.exe") >= 0; }));

  const auto updater = bed_.Events("start", "updata.exe");
  ASSERT_EQ(updater.size(), 1u);
  // The quoted path keeps the folder's space inside argv[0]: the URL is the one argument.
  ASSERT_EQ(updater[0].size(), 4u);
  // The fields are start, name, current folder and then the arguments, so index 3 is the first
  // argument after argv[0].
  EXPECT_EQ(updater[0][3], kManifestUrl);
  EXPECT_LT(bed_.IndexOf("end", "updata.exe"), bed_.IndexOf("start", "QuorinTool.exe"));
  const auto broadcaster = bed_.Events("start", "QuorinTool.exe");
  ASSERT_EQ(broadcaster.size(), 1u);
  EXPECT_EQ(broadcaster[0].size(), 3u) << "the broadcaster gets no argument";

  // Each library was loaded by its own name and released once.
  for (const char* name : launcher::kDirectXLibraries) {
    EXPECT_EQ(bed_.Events("load", name).size(), 1u) << name;
    EXPECT_EQ(bed_.Events("unload", name).size(), 1u) << name;
  }
}

// The updater is started from an argument list: a quote or a space in the launcher's
// folder cannot move the URL out of its first argument.
TEST_F(LauncherRunTest, TheUpdaterGetsTheManifestUrlAsItsFirstArgumentWhateverTheFolderIsCalled) {
  for (const char* folder : {"a\"b", "a \" b\"", "with space"}) {
    SCOPED_TRACE(folder);
    LauncherTestBed bed(folder);
    bed.AddAllDxLibraries();
    bed.AddStandin("updata.exe");
    auto launcher = bed.Start();
    const std::optional<int> status = launcher->Wait(std::chrono::seconds(30));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    const auto updater = bed.Events("start", "updata.exe");
    ASSERT_EQ(updater.size(), 1u);
    // The whole start line is compared. The updater's current folder is the test process's own,
    // which the launcher passes on unchanged, and the URL is the only argument.
    EXPECT_EQ(updater[0], (std::vector<std::string>{"start", "updata.exe", fs::current_path().string(), kManifestUrl}));
  }
}

TEST_F(LauncherRunTest, HandsOverToWhatIsThere) {
  struct Case {
    bool updater;
    bool broadcaster;
  };
  for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << "updater " << c.updater << ", broadcaster " << c.broadcaster);
    LauncherTestBed bed;
    bed.AddAllDxLibraries();
    if (c.updater) bed.AddStandin("updata.exe");
    if (c.broadcaster) bed.AddStandin("QuorinTool.exe");
    auto launcher = bed.Start();
    const std::optional<int> status = launcher->Wait(std::chrono::seconds(30));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    if (c.broadcaster) {
      EXPECT_TRUE(qrtest::WaitUntil([&] { return bed.IndexOf("start", "QuorinTool.exe") >= 0; }));
    }
    EXPECT_EQ(bed.Events("start", "updata.exe").size(), c.updater ? 1u : 0u);
    EXPECT_EQ(bed.Events("end", "updata.exe").size(), c.updater ? 1u : 0u);
    EXPECT_EQ(bed.Events("start", "QuorinTool.exe").size(), c.broadcaster ? 1u : 0u);
  }
}

TEST_F(LauncherRunTest, ASecondLauncherEndsAtOnceWhileTheFirstIsAtWork) {
  bed_.AddAllDxLibraries();
  bed_.AddStandin("updata.exe");
  bed_.AddStandin("QuorinTool.exe");
  const std::string gate = bed_.folder() + "/../updater-gate";
  bed_.SetEnv("QRL_STANDIN_UPDATER_GATE", gate);

  auto first = bed_.Start();
  // Once the updater has started, the first launcher is past its library check and held until the
  // gate opens.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return bed_.IndexOf("start", "updata.exe") >= 0; },
                                std::chrono::seconds(30)));
  auto second = bed_.Start();
  // Twenty seconds is below the thirty the updater would wait at its gate, so this returning shows
  // that the second launcher did not wait for the first.
  const std::optional<int> second_status = second->Wait(std::chrono::seconds(20));
  ASSERT_TRUE(second_status && WIFEXITED(*second_status));
  EXPECT_EQ(WEXITSTATUS(*second_status), 0);
  // A zero timeout takes only lines already in the pipe. The second launcher has ended, so
  // anything it wrote would be there.
  EXPECT_FALSE(second->NextLine(std::chrono::milliseconds(0))) << "the second launcher printed something";
  // It did not even test the libraries.
  for (const char* name : launcher::kDirectXLibraries) EXPECT_EQ(bed_.Events("load", name).size(), 1u) << name;

  // WaitForGate only checks that the file exists, so empty text opens it and releases the updater.
  qrtest::WriteFileText(gate, "");
  const std::optional<int> first_status = first->Wait(std::chrono::seconds(30));
  ASSERT_TRUE(first_status && WIFEXITED(*first_status));
  EXPECT_EQ(WEXITSTATUS(*first_status), 0);
  ASSERT_TRUE(qrtest::WaitUntil([&] { return bed_.IndexOf("start", "QuorinTool.exe") >= 0; }));
  EXPECT_EQ(bed_.Events("start", "updata.exe").size(), 1u);
  EXPECT_EQ(bed_.Events("start", "QuorinTool.exe").size(), 1u);
}

TEST_F(LauncherRunTest, OfTwoLaunchersStartedTogetherOnlyOneHandsOver) {
  bed_.AddAllDxLibraries();
  bed_.AddStandin("updata.exe");
  bed_.AddStandin("QuorinTool.exe");
  const std::string gate = bed_.folder() + "/../updater-gate";
  bed_.SetEnv("QRL_STANDIN_UPDATER_GATE", gate);
  // They are started back to back without waiting, so which one becomes the held one is not known
  // in advance.
  auto first = bed_.Start();
  auto second = bed_.Start();
  // One of them is held by the updater; the other ends on its own meanwhile.
  std::optional<int> status[2];
  PeerProcess* launchers[2] = {first.get(), second.get()};
  // Asks each still-running launcher with a zero timeout and keeps a status once it has one. It is
  // true when exactly one has ended while the other waits on the updater.
  const auto poll = [&] {
    for (int i = 0; i < 2; ++i)
      if (!status[i]) status[i] = launchers[i]->Wait(std::chrono::milliseconds(0));
    return status[0].has_value() != status[1].has_value();
  };
  ASSERT_TRUE(qrtest::WaitUntil(poll, std::chrono::seconds(30)));
  // The gate must stay shut until the updater has started, or the held launcher could pass
  // straight through.
  ASSERT_TRUE(qrtest::WaitUntil([&] { return bed_.IndexOf("start", "updata.exe") >= 0; },
                                std::chrono::seconds(30)));
  qrtest::WriteFileText(gate, "");
  for (int i = 0; i < 2; ++i) {
    // Only the launcher still held is waited for here, for up to 30 seconds after the gate opens.
    if (!status[i]) status[i] = launchers[i]->Wait(std::chrono::seconds(30));
    ASSERT_TRUE(status[i] && WIFEXITED(*status[i])) << i;
    EXPECT_EQ(WEXITSTATUS(*status[i]), 0) << i;
  }
  ASSERT_TRUE(qrtest::WaitUntil([&] { return bed_.IndexOf("start", "QuorinTool.exe") >= 0; }));
  EXPECT_EQ(bed_.Events("start", "updata.exe").size(), 1u);
  EXPECT_EQ(bed_.Events("start", "QuorinTool.exe").size(), 1u);
}

TEST_F(LauncherRunTest, WithoutTheRenderOrImageDecoderModuleNoWindowIsShownAndNothingStarts) {
  for (const char* module : {"qr-render-qt.so", "qr-imgdecoder-qt.so"}) {
    SCOPED_TRACE(module);
    LauncherTestBed bed;
    // One library is short here, so the launcher would need its window, which cannot come up with
    // a module removed.
    bed.AddDxLibraries({"D3DX10_43.DLL", "D3D10_1.DLL", "DXGI.DLL"});
    bed.AddStandin("updata.exe");
    bed.AddStandin("QuorinTool.exe");
    fs::remove(fs::path(bed.folder()) / module);
    auto launcher = bed.Start();
    const std::optional<int> status = launcher->Wait(std::chrono::seconds(30));
    ASSERT_TRUE(status && WIFEXITED(*status));
    // Even without the window, the launcher exits with 0 and starts neither program.
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(bed.Events("start", "updata.exe").empty());
    EXPECT_TRUE(bed.Events("start", "QuorinTool.exe").empty());
    // The three libraries there were tested and released once each.
    for (const char* name : {"D3DX10_43.DLL", "D3D10_1.DLL", "DXGI.DLL"}) {
      EXPECT_EQ(bed.Events("load", name).size(), 1u) << name;
      EXPECT_EQ(bed.Events("unload", name).size(), 1u) << name;
    }
  }
}

// The digest is accepted in either letter case. An empty, short, long, non-hex or different digest
// is rejected, as is any digest for a file that does not exist.
TEST(FileDigestTest, OnlyTheExactConfiguredDigestMatches) {
  qrtest::TempDir dir;
  const std::string file = dir / "installer";
  qrtest::WriteFileText(file, "abc");
  // SHA-256("abc").
  const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  ASSERT_EQ(launcher::FileSha256Hex(file), digest);
  struct Case {
    std::string expected;
    bool matches;
  };
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string not_hex = digest;
  not_hex[0] = 'z';
  // The last case is well-formed hex of the right length: the digest with its first digit changed
  // from b to c.
  for (const Case& c : {Case{digest, true}, Case{upper, true}, Case{"", false},
                        Case{digest.substr(0, 63), false}, Case{digest + "0", false},
                        Case{not_hex, false},
                        Case{"ca7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", false}}) {
    EXPECT_EQ(launcher::FileMatchesSha256(file, c.expected), c.matches) << "'" << c.expected << "'";
  }
  EXPECT_FALSE(launcher::FileMatchesSha256(dir / "missing", digest));
}

}  // namespace
