// A scratch home for document tests: data folder, Downloads and temporary
// folder of their own, never the user's.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/app_env.hpp"
#include "app/pending_update.hpp"
#include "config/app_config.hpp"

namespace sarvelin::testing_support {

// The work is done in the constructor and destructor, so a derived fixture finds root ready in its
// own constructor and is torn down before root is removed.
struct ScratchHome : ::testing::Test {
  std::filesystem::path root;
  std::filesystem::path data_dir;
  std::filesystem::path downloads;
  std::filesystem::path tmp;
  // Declared before env, so it is destroyed after it.
  app::PendingUpdate pending;
  std::unique_ptr<app::AppEnv> env;

  // Empty means that TMPDIR was not set, and the destructor then unsets it.
  std::optional<std::string> old_tmpdir;

  ScratchHome() {
    if (const char* t = std::getenv("TMPDIR")) old_tmpdir = t;
    // Built while TMPDIR still has its old value; mkdtemp replaces the X's in this buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "sarvelin-doc-test-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    data_dir = root / "data";
    downloads = root / "Downloads";
    tmp = root / "tmp";
    for (const auto& d : {data_dir, downloads, tmp}) std::filesystem::create_directories(d);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    env.reset(new app::AppEnv{config::app_config(), data_dir, downloads, pending});
  }
  ~ScratchHome() override {
    if (old_tmpdir)
      ::setenv("TMPDIR", old_tmpdir->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    // With an error code a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  static void write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as empty text.
  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

}  // namespace sarvelin::testing_support
