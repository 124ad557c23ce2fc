#include "core/log.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

namespace gateway {

namespace {
void write(const char* level, const std::string& message) {
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  const size_t stamp_size = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::string line;
  line.reserve(stamp_size + message.size() + 16);
  line.append(stamp, stamp_size).append(" ").append(level).append(" ").append(message).append("\n");
  // The whole line in one write: the kernel keeps a single write whole among
  // those of other threads, so no lock is needed and serving threads never
  // queue behind one another to log.
  for (size_t done = 0; done < line.size();) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n > 0) {
      done += size_t(n);
    } else if (n == 0 || errno != EINTR) {
      return;  // a log that cannot be written must not stop the answer
    }
  }
}
}  // namespace

void log_info(const std::string& message) { write("info", message); }
void log_error(const std::string& message) { write("error", message); }

}  // namespace gateway
