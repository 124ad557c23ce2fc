#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <stdio.h>

#include <cerrno>
#include <system_error>

#include "core/uuid.hpp"

namespace sarvelin::platform {

namespace {

// A hidden temporary name beside the target, for bytes on their way in.
std::filesystem::path temporary_beside(const std::filesystem::path& folder, const std::string& name) {
  return folder / ("." + name + "." + uuid_v4() + ".part");
}

// The bytes in a new file at `temp`, on the disk. Throws std::system_error;
// a failed write leaves no file.
void write_temporary(const std::filesystem::path& temp, std::string_view bytes, mode_t mode) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw std::system_error(err, std::generic_category());
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw std::system_error(err, std::generic_category());
  }
}

// Gives `temp` the name `target` unless an entry of that name exists: false
// then. Where the file system cannot rename without replacing, a hard link
// does the same.
bool move_unless_taken(const std::filesystem::path& temp, const std::filesystem::path& target) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) throw std::system_error(errno, std::generic_category());
  if (::link(temp.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) return false;
    throw std::system_error(errno, std::generic_category());
  }
  ::unlink(temp.c_str());
  return true;
}

}  // namespace

void write_file_atomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
  const std::filesystem::path temp = temporary_beside(target.parent_path(), target.filename().native());
  write_temporary(temp, bytes, mode);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw std::system_error(err, std::generic_category());
  }
}

std::string numbered_name(const std::string& name, int n) {
  const std::filesystem::path path(name);
  return path.stem().string() + " (" + std::to_string(n) + ")" + path.extension().string();
}

std::filesystem::path write_new_file(const std::filesystem::path& folder, const std::string& name,
                                     std::string_view bytes, mode_t mode) {
  const std::filesystem::path temp = temporary_beside(folder, name);
  write_temporary(temp, bytes, mode);
  try {
    for (int n = 1; n <= 9999; ++n) {
      const std::filesystem::path target = folder / (n == 1 ? name : numbered_name(name, n));
      if (move_unless_taken(temp, target)) return target;
    }
    throw std::system_error(EEXIST, std::generic_category());
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

}  // namespace sarvelin::platform
