#include "tests/launcher/launcher_testbed.h"

#include <unistd.h>

#include <filesystem>

#include "launcher/dx_check.h"
#include "launcher/file_digest.h"

using namespace qr;

namespace fs = std::filesystem;

namespace qrtest {

LauncherTestBed::LauncherTestBed(const std::string& folder_name) {
  temp_ = home_ / "tmp";
  folder_ = home_ / folder_name;
  fs::create_directories(temp_);
  fs::create_directories(folder_);
  // Downloads and installer_target land in the bed's own temp folder.
  SetEnv("TMPDIR", temp_);
  SetEnv(kStandinJournalEnv, journal_path());
  SetEnv("QRL_STANDIN_LIBRARY", DX_STANDIN_LIBRARY_PATH);
  // Nothing listens there: a download fails at once unless a test serves the installer.
  SetEnv("QRL_DX_URL", "http://127.0.0.1:9/download/dxwebsetup.exe");
  SetEnv("QRBA_WEB_HOST", "updates.test:8123");
  AddProgram(QR_LAUNCHER_PATH);
  for (const char* module : {QR_RENDER_MODULE_PATH, QR_IMGDECODER_MODULE_PATH, QR_ZIP_MODULE_PATH})
    AddProgram(module);
}

std::string LauncherTestBed::installer_target() const {
  // There is one folder per effective user; for example, uid 1000 gives <temp>/QRLauncher-1000.
  const std::string folder = temp_ + "/QRLauncher-" + std::to_string(geteuid());
  fs::create_directory(folder);
  // Replaces the mode with 0700, whatever an earlier run left.
  fs::permissions(folder, fs::perms::owner_all);
  return folder + "/dxwebsetup.exe";
}

LauncherTestBed::~LauncherTestBed() {
  while (!env_.empty()) env_.pop_back();
}

void LauncherTestBed::SetEnv(const std::string& name, const std::string& value) {
  env_.push_back(std::make_unique<ScopedEnv>(name, value.c_str()));
}

std::string LauncherTestBed::AddProgram(const std::string& source) {
  const fs::path target = fs::path(folder_) / fs::path(source).filename();
  fs::copy_file(source, target, fs::copy_options::overwrite_existing);
  return target.string();
}

void LauncherTestBed::AddStandin(const std::string& name) {
  fs::copy_file(LAUNCHER_STANDIN_PATH, fs::path(folder_) / name, fs::copy_options::overwrite_existing);
}

void LauncherTestBed::AddDxLibraries(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    fs::copy_file(DX_STANDIN_LIBRARY_PATH, fs::path(folder_) / name, fs::copy_options::overwrite_existing);
}

void LauncherTestBed::AddAllDxLibraries() {
  AddDxLibraries({launcher::kDirectXLibraries.begin(), launcher::kDirectXLibraries.end()});
}

std::unique_ptr<PeerProcess> LauncherTestBed::Start(const std::vector<std::string>& args,
                                                    const std::string& program) {
  return std::make_unique<PeerProcess>(args, (fs::path(folder_) / program).string());
}

std::vector<std::vector<std::string>> LauncherTestBed::Events(const std::string& event,
                                                              const std::string& name) const {
  std::vector<std::vector<std::string>> found;
  for (auto& line : Journal())
    if (line.size() >= 2 && line[0] == event && line[1] == name) found.push_back(line);
  return found;
}

int LauncherTestBed::IndexOf(const std::string& event, const std::string& name) const {
  const auto lines = Journal();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].size() >= 2 && lines[i][0] == event && lines[i][1] == name) return static_cast<int>(i);
  return -1;
}

// Empty when FileSha256Hex gives no value.
std::string Sha256OfFile(const std::string& path) { return launcher::FileSha256Hex(path).value_or(""); }

}  // namespace qrtest
