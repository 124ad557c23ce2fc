// Reports fatal failures to the crash-report service when the environment
// names an endpoint (SENTRY_DSN); otherwise it stays inert and sends nothing.
#pragma once

#include <chrono>
#include <string>

namespace sarvelin::app {

struct CrashReporterOptions {
  std::string dsn;  // empty: taken from SENTRY_DSN
  std::string release;
  std::string environment = "production";
  double sample_rate = 1.0;
  double traces_sample_rate = 0.0;
  int max_breadcrumbs = 100;
  std::chrono::seconds shutdown_timeout{2};
};

class CrashReporterGuard {
 public:
  CrashReporterGuard() = default;
  CrashReporterGuard(const CrashReporterGuard&) = delete;
  CrashReporterGuard& operator=(const CrashReporterGuard&) = delete;
  ~CrashReporterGuard();
};

// Starts the reporter; uncaught exceptions are reported before the process ends.
[[nodiscard]] CrashReporterGuard start_crash_reporter(CrashReporterOptions options);

bool crash_reporter_active();

// Sends one fatal event with `message`, waiting at most the shutdown timeout.
void report_fatal(const std::string& message);

}  // namespace sarvelin::app
