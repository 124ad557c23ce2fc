#include "updater/app_installer.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "updater/bundle_unpacker.hpp"

namespace sarvelin::updater {
namespace {

namespace fs = std::filesystem;

// A fresh folder beside the application folder, so renames stay on one file system.
fs::path make_work_dir(const fs::path& app_dir) {
  std::string pattern = (app_dir.parent_path() / ("." + app_dir.filename().string() + ".update-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr)
    throw InstallError("cannot create a work folder beside " + app_dir.string() + ": " + std::strerror(errno));
  return pattern;
}

struct RemoveOnExit {
  fs::path path;
  ~RemoveOnExit() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The archive holds either the folder's content or one top folder with it.
fs::path new_root(const fs::path& unpacked) {
  fs::directory_iterator it(unpacked), end;
  if (it == end) throw InstallError("the update archive is empty");
  const fs::directory_entry first = *it;
  if (++it == end && first.is_directory() && !first.is_symlink()) return first.path();
  return unpacked;
}

// Exchanges the two folders atomically; where the file system cannot, moves
// the old one aside and the new one in, putting the old one back on failure.
void swap_in(const fs::path& fresh, const fs::path& app_dir, const fs::path& aside) {
  // After the exchange the old version sits at `fresh` and goes with the work folder.
  if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, app_dir.c_str(), RENAME_EXCHANGE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS)
    throw InstallError("cannot replace " + app_dir.string() + ": " + std::strerror(errno));
  if (rename(app_dir.c_str(), aside.c_str()) != 0)
    throw InstallError("cannot replace " + app_dir.string() + ": " + std::strerror(errno));
  if (rename(fresh.c_str(), app_dir.c_str()) != 0) {
    const int cause = errno;
    rename(aside.c_str(), app_dir.c_str());
    throw InstallError("cannot replace " + app_dir.string() + ": " + std::strerror(cause));
  }
}

}  // namespace

void install_bundle(std::string_view archive_bytes, const fs::path& app_dir, std::string_view program_name) {
  std::error_code ec;
  if (!fs::is_directory(app_dir, ec))
    throw InstallError("the installed application folder " + app_dir.string() + " does not exist");

  RemoveOnExit work{make_work_dir(app_dir)};
  const fs::path unpacked = work.path / "new";
  fs::create_directory(unpacked, ec);
  if (ec) throw InstallError("cannot create " + unpacked.string() + ": " + ec.message());
  try {
    unpack_bundle(archive_bytes, unpacked);
  } catch (const UnpackError& e) {
    throw InstallError(e.what());
  }

  const fs::path root = new_root(unpacked);
  if (!program_name.empty() && !fs::is_regular_file(root / program_name, ec))
    throw InstallError("the update archive does not contain the program " + std::string(program_name));

  // The folder keeps the permissions it had.
  struct stat old_mode {};
  if (stat(app_dir.c_str(), &old_mode) == 0) chmod(root.c_str(), old_mode.st_mode & 07777);

  swap_in(root, app_dir, work.path / "old");
}

}  // namespace sarvelin::updater
