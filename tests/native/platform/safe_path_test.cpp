// Folders made below a root: links planted inside the root may lead elsewhere
// inside it, never out of it, and a refused path creates nothing anywhere.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/safe_path.hpp"

using namespace sarvelin;
namespace fs = std::filesystem;

namespace {

struct CreateFoldersInside : ::testing::Test {
  fs::path scratch;
  fs::path root;
  fs::path outside;

  CreateFoldersInside() {
    std::string pattern = (fs::temp_directory_path() / "sarvelin-safe-path-XXXXXX").string();
    scratch = fs::canonical(::mkdtemp(pattern.data()));
    root = scratch / "root";
    outside = scratch / "outside";
    fs::create_directories(root / "inside" / "deep");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, root / "out");                 // absolute link out
    fs::create_directory_symlink("../outside", root / "rel-out");        // relative link out
    fs::create_directory_symlink(root / "inside", root / "in");          // link that stays inside
    fs::create_directory_symlink("inside/deep", root / "rel-in");        // relative, stays inside
    fs::create_directory_symlink(root, root / "inside" / "up");          // back to the root itself
    fs::create_directory_symlink(scratch, root / "inside" / "above");    // the root's parent
    fs::create_symlink(outside / "missing", root / "dangling-out");      // dangling, would lead out
    fs::create_symlink(root / "missing", root / "dangling-in");          // dangling, would stay in
    std::ofstream(root / "file");
  }
  ~CreateFoldersInside() override {
    std::error_code ec;
    fs::remove_all(scratch, ec);
  }

  // "" on success, "outside" for a refusal, else the system's cause.
  std::string outcome(const fs::path& relative, fs::path* made = nullptr) {
    try {
      const fs::path path = platform::create_folders_inside(root, relative);
      if (made) *made = path;
      return "";
    } catch (const platform::OutsideRootError&) {
      return "outside";
    } catch (const std::system_error& e) {
      return e.code().message();
    }
  }
};

}  // namespace

TEST_F(CreateFoldersInside, RefusesEveryPathThatLeavesTheRootAndCreatesNothing) {
  for (const char* relative : {"out", "out/x", "out/x/y", "rel-out/x", "inside/above/outside/x", "inside/../../x",
                               "../outside/x", "x/../../outside", "dangling-out/x", "/abs/x"}) {
    EXPECT_EQ(outcome(relative), "outside") << relative;
  }
  EXPECT_EQ(outcome(std::string("a\0b", 3)), "outside");
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(root / "x"));
  EXPECT_FALSE(fs::exists(root / "a"));
}

TEST_F(CreateFoldersInside, FollowsLinksThatStayInsideAndAnswersTheResolvedFolder) {
  const std::vector<std::pair<std::string, fs::path>> cases = {
      {"new/sub", root / "new" / "sub"},
      {"in/made", root / "inside" / "made"},
      {"rel-in/made", root / "inside" / "deep" / "made"},
      {"inside/up/again", root / "again"},
      {"./inside//deep/.", root / "inside" / "deep"},
      {"", root},
  };
  for (const auto& [relative, expected] : cases) {
    fs::path made;
    EXPECT_EQ(outcome(relative, &made), "") << relative;
    EXPECT_EQ(made, expected) << relative;
    EXPECT_TRUE(fs::is_directory(expected)) << relative;
  }
}

TEST_F(CreateFoldersInside, ReportsTheSystemsCauseForWhatIsInTheWay) {
  EXPECT_EQ(outcome("file/x"), std::make_error_code(std::errc::not_a_directory).message());
  EXPECT_EQ(outcome("dangling-in/x"), std::make_error_code(std::errc::no_such_file_or_directory).message());
  EXPECT_FALSE(fs::exists(root / "missing"));
}
