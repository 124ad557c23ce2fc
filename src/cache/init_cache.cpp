#include "cache/init_cache.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "core/log.hpp"

namespace sarvelin::cache {
namespace fs = std::filesystem;

void init_cache(const fs::path& data_dir) {
  // Parents are created as usual; the data folder itself is private.
  if (data_dir.has_parent_path()) fs::create_directories(data_dir.parent_path());
  if (::mkdir(data_dir.c_str(), 0700) != 0) {
    const int err = errno;
    std::error_code ec;
    if (err != EEXIST || !fs::is_directory(data_dir, ec))
      throw fs::filesystem_error("cannot create the application data folder", data_dir,
                                 std::error_code(err, std::generic_category()));
  }
  // The web view may have made the folder first, with the usual permissions.
  ::chmod(data_dir.c_str(), 0700);
  const std::string url = "sqlite:" + (data_dir / "cache.db").string();
  log::info("app_lib::cache", "Initializing cache database at: " + url);
}

}  // namespace sarvelin::cache
