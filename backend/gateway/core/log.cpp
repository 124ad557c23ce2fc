#include "core/log.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace gateway {

namespace {
std::mutex log_mutex;

void write(const char* level, const std::string& message) {
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::lock_guard lock(log_mutex);
  std::fprintf(stderr, "%s %s %s\n", stamp, level, message.c_str());
  std::fflush(stderr);
}
}  // namespace

void log_info(const std::string& message) { write("info", message); }
void log_error(const std::string& message) { write("error", message); }

}  // namespace gateway
