/*
 * Checks Module, which loads a shared library by name or path and looks up exported symbols
 * through Symbol. A helper process, copied into a folder of its own, reports what it loaded. That
 * report tells whether it found the copy beside its executable or the one on the library search
 * path.
 */
#include "common/win/module.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_env.h"
#include "tests/common/win/peer_process.h"

using namespace qr;

namespace {

namespace fs = std::filesystem;

// The helper runs from a folder of its own that holds one copy of the module; the
// system search path holds another copy, of the same name, that answers differently.
TEST(Module, TheExecutableFolderComesBeforeTheSystemSearch) {
  qrtest::ScopedHome home;
  fs::create_directories(home / "app");
  fs::create_directories(home / "system");
  const std::string helper = home / "app/win_peer";
  fs::copy_file(WIN_PEER_PATH, helper);
  fs::copy_file(WIN_MODULE_42, home / "app/libqrmodule.so");
  fs::copy_file(WIN_MODULE_7, home / "system/libqrmodule.so");
  // The second copy is reachable only through the library search path.
  qrtest::ScopedEnv search("LD_LIBRARY_PATH", (home / "system").c_str());

  auto answer = [&](const char* name, const char* symbol) {
    qrtest::PeerProcess peer({"module", name, symbol}, helper);
    return peer.NextLine().value_or("(none)");
  };
  EXPECT_EQ(answer("libqrmodule.so", "QrModuleAnswer"), "answer 42");
  EXPECT_EQ(answer("libqrmodule.so", "NoSuchExport"), "no-symbol");
  EXPECT_EQ(answer("libmissing.so", "QrModuleAnswer"), "no-module");
  // With the app copy gone, the same name must fall through to the search path copy.
  fs::remove(home / "app/libqrmodule.so");
  EXPECT_EQ(answer("libqrmodule.so", "QrModuleAnswer"), "answer 7");
}

TEST(Module, APathIsLoadedAsItIsAndFreedAgain) {
  auto module = win::Module::Load(WIN_MODULE_42);
  ASSERT_TRUE(module);
  auto* function = reinterpret_cast<int (*)()>(module->Symbol("QrModuleAnswer"));
  ASSERT_TRUE(function);
  EXPECT_EQ(function(), 42);
  EXPECT_FALSE(module->Symbol("NoSuchExport"));
  EXPECT_FALSE(win::Module::Load(""));
  EXPECT_FALSE(win::Module::Load("/nonexistent/libx.so"));
}

}  // namespace
