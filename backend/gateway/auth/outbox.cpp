/*
 * Stores a message as an .eml file, writing it under a hidden temporary name first so that a
 * reader looking for finished mail does not pick up half of one.
 */
#include "auth/outbox.hpp"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <fstream>

#include "auth/crypto.hpp"

namespace gateway::auth {

void write_mail(const std::filesystem::path& outbox, const std::string& to, const std::string& subject,
                const std::string& body) {
  std::filesystem::create_directories(outbox);
  const auto now = std::chrono::system_clock::now();
  const auto t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  // The UTC stamp makes names sort by second; twelve random hex digits separate messages written
  // within the same second.
  const std::string name = std::string(stamp) + "-" + crypto::random_hex(6) + ".eml";
  const auto temporary = outbox / ("." + name + ".tmp");
  const mode_t old = umask(077);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << "To: " << to << "\r\n"
        << "Subject: " << subject << "\r\n"
        << "Content-Type: text/plain; charset=utf-8\r\n\r\n"
        << body << "\r\n";
  }
  umask(old);
  std::filesystem::rename(temporary, outbox / name);
}

}  // namespace gateway::auth
