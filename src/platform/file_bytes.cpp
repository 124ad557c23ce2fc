/*
 * Loads file contents into strings, either the whole file through a stream that reports failure by
 * throwing, or a bounded prefix through a raw descriptor that reports failure as an empty
 * optional.
 */
#include "platform/file_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace sarvelin::platform {

std::string read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno != 0 ? errno : EIO, std::generic_category());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw std::system_error(EIO, std::generic_category());
  return bytes.str();
}

std::optional<std::string> read_regular_file_start(const std::filesystem::path& path, std::size_t count) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> start;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    std::string bytes(count, '\0');
    std::size_t got = 0;
    // One read may deliver less than asked, so the loop continues at offset `got`. With `count` 16
    // and a 10-byte file, reads of 10 and then 0 end it, and the resize drops the six unused zero
    // bytes.
    while (got < count) {
      const ssize_t n = ::read(fd, bytes.data() + got, count - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    start = std::move(bytes);
  }
  ::close(fd);
  return start;
}

}  // namespace sarvelin::platform
