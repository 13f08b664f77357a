// A launcher installed for one test: a private home (data, runtime and temp folders), a
// launcher folder with a space in its path holding QRLauncher and the toolkit modules,
// stand-ins for the programs and libraries around it, and the stand-ins' journal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/test_env.h"
#include "tests/common/win/peer_process.h"
#include "tests/launcher/standin_journal.h"

namespace qrtest {

class LauncherTestBed {
 public:
  // The launcher folder is "<home>/<folder_name>".
  explicit LauncherTestBed(const std::string& folder_name = "launcher folder");
  // Restores the environment, the latest change first.
  ~LauncherTestBed();

  const std::string& folder() const { return folder_; }
  std::string journal_path() const { return home_ / "journal.txt"; }
  const std::string& home() const { return home_.path(); }
  // The installer's download target, in this user's private folder of the temp folder
  // (made here, as an earlier run would have left it).
  std::string installer_target() const;

  // Copies the stand-in program into the launcher folder as `name`.
  void AddStandin(const std::string& name);
  // Copies the stand-in library into the launcher folder under each name.
  void AddDxLibraries(const std::vector<std::string>& names);
  void AddAllDxLibraries();
  // Copies a program into the launcher folder (its folder is then the launcher's).
  std::string AddProgram(const std::string& source);
  // Sets an environment variable for the rest of the test (children inherit it).
  void SetEnv(const std::string& name, const std::string& value);

  // Runs a program of the launcher folder (QRLauncher by default) with stdout on a pipe.
  std::unique_ptr<PeerProcess> Start(const std::vector<std::string>& args = {},
                                     const std::string& program = "QRLauncher");

  std::vector<std::vector<std::string>> Journal() const { return ReadStandinJournal(journal_path()); }
  // The journal lines whose first two fields are `event` and `name`.
  std::vector<std::vector<std::string>> Events(const std::string& event, const std::string& name) const;
  // The position of the first such line, or -1.
  int IndexOf(const std::string& event, const std::string& name) const;

 private:
  ScopedHome home_;
  std::string temp_;
  std::string folder_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

// The SHA-256 of a file, lower-case hex.
std::string Sha256OfFile(const std::string& path);

}  // namespace qrtest
