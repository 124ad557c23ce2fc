/*
 * Turns a DSN into a store address and key, kept with the options under one mutex, and installs a
 * terminate handler once that parse succeeds. A fatal report copies this state, builds one JSON
 * event and posts it with libcurl, blocking the caller and ignoring the outcome. The guard's
 * destructor does nothing, so dropping the guard leaves reporting on.
 */
#include "app/crash_reporter.hpp"

#include <curl/curl.h>
#include <sys/random.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <mutex>
#include <regex>

#include "core/json.hpp"
#include "core/log.hpp"

namespace sarvelin::app {
namespace {

struct Endpoint {
  std::string store_url;
  std::string public_key;
};

std::mutex g_mutex;
CrashReporterOptions g_options;
std::optional<Endpoint> g_endpoint;

// "https://<public key>@<host>[:port]/<project id>"
std::optional<Endpoint> parse_dsn(const std::string& dsn) {
  // With key k, host h, prefix /p and project 7, events go to /p/api/7/store/ on h; a password
  // after the key is matched but dropped.
  static const std::regex form(R"(^(https?)://([^:@/]+)(?::[^@/]*)?@([^/]+)(/.*)?/([^/]+)$)");
  std::smatch m;
  if (!std::regex_match(dsn, m, form)) return std::nullopt;
  return Endpoint{m[1].str() + "://" + m[3].str() + m[4].str() + "/api/" + m[5].str() + "/store/", m[2].str()};
}

std::string event_id() {
  unsigned char bytes[16];
  // A short or interrupted read is discarded and all 16 bytes are requested again.
  while (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
  }
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
  return hex;
}

// A terminate handler must not return, hence the abort after the report. Rethrowing the active
// exception is what gives access to its text.
void on_terminate() {
  std::string message = "terminate called without an active exception";
  if (auto current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
      message = "unknown exception";
    }
  }
  report_fatal(message);
  std::abort();
}

}  // namespace

CrashReporterGuard start_crash_reporter(CrashReporterOptions options) {
  std::lock_guard lock(g_mutex);
  if (options.dsn.empty()) {
    const char* env = std::getenv("SENTRY_DSN");
    if (env != nullptr) options.dsn = env;
  }
  g_options = options;
  // Clearing first means that starting again without a valid DSN turns reporting off; a handler
  // installed earlier then just aborts.
  g_endpoint.reset();
  if (!options.dsn.empty()) {
    g_endpoint = parse_dsn(options.dsn);
    if (!g_endpoint) log::warn("crash_reporter", "SENTRY_DSN is not a valid endpoint; crash reports are off");
  }
  if (g_endpoint) std::set_terminate(on_terminate);
  return {};
}

CrashReporterGuard::~CrashReporterGuard() = default;

bool crash_reporter_active() {
  std::lock_guard lock(g_mutex);
  return g_endpoint.has_value();
}

void report_fatal(const std::string& message) {
  Endpoint endpoint;
  CrashReporterOptions options;
  {
    // Copying under the lock and releasing it before the transfer keeps other callers from waiting
    // on the network.
    std::lock_guard lock(g_mutex);
    if (!g_endpoint) return;
    endpoint = *g_endpoint;
    options = g_options;
  }
  const Json event = {{"event_id", event_id()},
                      {"timestamp", static_cast<double>(std::time(nullptr))},
                      {"platform", "native"},
                      {"level", "fatal"},
                      {"logger", "panic"},
                      {"release", options.release},
                      {"environment", options.environment},
                      {"message", {{"formatted", message}}},
                      {"exception", {{"values", Json::array({{{"type", "panic"}, {"value", message}}})}}}};
  const std::string body = event.dump();
  const std::string auth = "X-Sentry-Auth: Sentry sentry_version=7, sentry_client=" + options.release +
                           ", sentry_key=" + endpoint.public_key;

  CURL* curl = curl_easy_init();
  if (curl == nullptr) return;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, auth.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, endpoint.store_url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // libcurl does not copy this buffer, so body must outlive the transfer.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options.shutdown_timeout.count() * 1000));
  // Keeps libcurl from using signals for timeouts, which is unsuitable in a threaded process.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Discards the reply, which libcurl would otherwise print to standard output; returning a
  // smaller count would abort the transfer.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t n, void*) { return size * n; });
  curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
}

}  // namespace sarvelin::app
