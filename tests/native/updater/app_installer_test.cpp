/*
 * Installs archives built in memory over a small application folder and looks at what is left on
 * disk. The first test expects a complete swap of the folder for both archive layouts, the second
 * an InstallError with the old files untouched. Both also list the parent folder, because an
 * installation must leave no work folders there, whether it succeeds or fails.
 */
#include "updater/app_installer.hpp"

#include <gtest/gtest.h>

#include "update_test_support.hpp"

using namespace update_test;
using sarvelin::updater::install_bundle;
using sarvelin::updater::InstallError;

namespace {

// Content that gzip cannot shrink, so that cutting the archive cuts the file.
std::string noise(std::size_t n) {
  // The fixed start value gives the same bytes on each run. It must not be zero, since shifts and
  // xors of zero stay zero.
  std::string s(n, '\0');
  std::uint32_t x = 2463534242u;
  for (auto& c : s) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

// Each test gets a new scratch folder with version 2.4.3 installed. The order of the fields
// matters: app is derived from dir.path, so dir has to be initialized first.
struct InstallFixture : ::testing::Test {
  ScratchDir dir;
  fs::path app = dir.path / "sarvelin";
  InstallFixture() {
    write_file(app / "sarvelin", "old program");
    write_file(app / "VERSION", "2.4.3");
    write_file(app / "old-only.txt", "gone after an update");
  }
  // Every entry beside the application folder, which must be nothing else.
  std::vector<std::string> beside_app() const {
    // Directory order is unspecified, which does not matter while the tests expect a single name.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
    return names;
  }
};

}  // namespace

TEST_F(InstallFixture, ReplacesTheWholeFolderFromEitherLayout) {
  const std::vector<std::vector<ArchiveEntry>> layouts = {
      // one top folder, as a packed application folder
      {{"Sarvelin/", ArchiveEntry::Dir}, {"Sarvelin/sarvelin", ArchiveEntry::File, "new program"},
       {"Sarvelin/VERSION", ArchiveEntry::File, "2.5.0"}, {"Sarvelin/lib/libx.so", ArchiveEntry::File, "lib"},
       {"Sarvelin/lib/libx.so.1", ArchiveEntry::Symlink, "libx.so"}},
      // the folder's content, as `tar -C folder .` writes it
      {{"./", ArchiveEntry::Dir}, {"./sarvelin", ArchiveEntry::File, "new program"},
       {"./VERSION", ArchiveEntry::File, "2.5.0"}, {"./lib/libx.so", ArchiveEntry::File, "lib"},
       {"./lib/libx.so.1", ArchiveEntry::Hardlink, "./lib/libx.so"}},
  };
  for (const auto& entries : layouts) {
    // The second layout is installed over the result of the first, which no longer has this file.
    // Without writing it again the check for its removal would prove nothing.
    write_file(app / "old-only.txt", "gone after an update");
    install_bundle(make_archive(entries), app, "sarvelin");
    EXPECT_EQ(read_file(app / "VERSION"), "2.5.0");
    EXPECT_EQ(read_file(app / "sarvelin"), "new program");
    // Reading through the link shows that it resolves after the move into place, for the symlink
    // of the first layout and the hard link of the second.
    EXPECT_EQ(read_file(app / "lib" / "libx.so.1"), "lib");
    EXPECT_FALSE(fs::exists(app / "old-only.txt"));
    EXPECT_EQ(beside_app(), std::vector<std::string>{"sarvelin"}) << "work folders are left behind";
  }
}

TEST_F(InstallFixture, RefusesUnsafeOrBrokenArchivesAndKeepsTheOldVersion) {
  const fs::path outside = dir.path / "escaped";
  struct Case {
    std::string label;
    std::string archive;
    std::string cause;
  };
  // Link targets count from the folder that holds the link: from a/b, two steps of
  // ../../../escaped reach the archive root and the third leaves it. The truncated case needs
  // noise, because 100000 repetitive bytes would shrink to far less than the 50000 kept by the
  // cut.
  const std::vector<Case> cases = {
      {"absolute path", make_archive({{outside.string(), ArchiveEntry::File, "x"}}), "unsafe path"},
      {"dot-dot", make_archive({{"a/../../escaped", ArchiveEntry::File, "x"}}), "unsafe path"},
      {"symlink out", make_archive({{"lib", ArchiveEntry::Symlink, "../escaped"}}), "leads outside"},
      {"absolute symlink", make_archive({{"lib", ArchiveEntry::Symlink, outside.string()}}), "leads outside"},
      {"symlink climbing from a subfolder",
       make_archive({{"a/b/lib", ArchiveEntry::Symlink, "../../../escaped"}}), "leads outside"},
      {"hardlink out", make_archive({{"x", ArchiveEntry::Hardlink, "../escaped"}}), "leads outside"},
      {"fifo", make_archive({{"pipe", ArchiveEntry::Fifo}}), "neither file"},
      {"no program", make_archive({{"VERSION", ArchiveEntry::File, "2.5.0"}}), "does not contain the program"},
      {"not an archive", "plain bytes, no gzip", "cannot be read"},
      {"truncated", make_archive({{"sarvelin", ArchiveEntry::File, noise(100000)}}).substr(0, 50000), "truncated"},
      // a good entry first: the refusal comes after something was already unpacked
      {"late refusal",
       make_archive({{"sarvelin", ArchiveEntry::File, "new"}, {"../escaped", ArchiveEntry::File, "x"}}),
       "unsafe path"},
  };
  for (const auto& c : cases) {
    try {
      install_bundle(c.archive, app, "sarvelin");
      // Records the failure without leaving the loop, so the checks on the disk and the remaining
      // cases still run.
      ADD_FAILURE() << c.label << ": installed";
    } catch (const InstallError& e) {
      EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << c.label << ": " << e.what();
    }
    // Comparing inside EXPECT_TRUE keeps the file's content out of the failure message; in the
    // truncated case that could be thousands of noise bytes.
    EXPECT_TRUE(read_file(app / "sarvelin") == "old program") << c.label;
    EXPECT_EQ(read_file(app / "VERSION"), "2.4.3") << c.label;
    // symlink_status does not follow links, so even a dangling symlink at this path counts as an
    // escape.
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << c.label;
    EXPECT_EQ(beside_app(), std::vector<std::string>{"sarvelin"}) << c.label;
  }
}
