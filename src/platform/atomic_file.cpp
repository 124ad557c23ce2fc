#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/uuid.hpp"

namespace sarvelin::platform {

void write_file_atomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode) {
  const std::filesystem::path temp =
      target.parent_path() / ("." + target.filename().native() + "." + uuid_v4() + ".part");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  auto fail = [&](int err) {
    ::unlink(temp.c_str());
    throw std::system_error(err, std::generic_category());
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      fail(err);
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    fail(err);
  }
  if (::close(fd) != 0) fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) fail(errno);
}

}  // namespace sarvelin::platform
