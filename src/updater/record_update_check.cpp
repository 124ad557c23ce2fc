/*
 * Sends a PATCH that stores the running version and the current time in one school's row, and
 * treats anything but a confirmed change as an error. record_update_check builds the address with
 * percent_encode and the time with rfc3339_utc, sends the request and then reads the returned
 * rows. record_update_check_detached wraps it for callers that neither wait nor need the outcome.
 */
#include "updater/record_update_check.hpp"

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <thread>

#include "core/json.hpp"
#include "core/json_reader.hpp"
#include "platform/https_client.hpp"

namespace sarvelin::updater {

std::string percent_encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned so that the shift below gives an index from 0 to 15. UTF-8
  // text is encoded byte by byte: "é" becomes "%C3%A9".
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    }
  }
  return out;
}

std::string rfc3339_utc(std::chrono::system_clock::time_point instant) {
  using namespace std::chrono;
  // floor, unlike a plain cast, rounds down before 1970 too, so the remainder is never negative: a
  // quarter second before the epoch gives 23:59:59 and ".750".
  const auto seconds = floor<std::chrono::seconds>(instant);
  auto nanos = duration_cast<nanoseconds>(instant - seconds).count();
  const std::time_t t = system_clock::to_time_t(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &utc);
  std::string out = date;
  if (nanos != 0) {
    char fraction[32];
    // The shortest form that loses nothing is chosen: 500000000 ns gives ".500", and 1500000 ns is
    // no whole millisecond, so it gives ".001500".
    if (nanos % 1000000 == 0)
      std::snprintf(fraction, sizeof fraction, ".%03lld", static_cast<long long>(nanos / 1000000));
    else if (nanos % 1000 == 0)
      std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(nanos / 1000));
    else
      std::snprintf(fraction, sizeof fraction, ".%09lld", static_cast<long long>(nanos));
    out += fraction;
  }
  return out + "+00:00";
}

void record_update_check(const std::string& school_id, const std::string& current_version,
                         const std::string& backend_url, const std::string& backend_key,
                         const std::string& access_token) {
  platform::HttpRequest request;
  request.method = "PATCH";
  // The encoding keeps an "&" or "=" in the id from changing the query. `backend_url` is expected
  // without a trailing slash, as the path adds its own.
  request.url = backend_url + "/rest/v1/schools?id=eq." + percent_encode(school_id);
  // "return=representation" asks for the changed rows in the answer, which the check at the end
  // depends on.
  request.headers = {{"apikey", backend_key},
                     {"Authorization", "Bearer " + access_token},
                     {"Content-Type", "application/json"},
                     {"Prefer", "return=representation"}};
  Json body = Json::object();
  body["current_app_version"] = current_version;
  body["last_update_check"] = rfc3339_utc(std::chrono::system_clock::now());
  request.body = body.dump();

  platform::HttpResponse response;
  try {
    response = platform::send(request);
  } catch (const platform::TransportError& e) {
    throw std::runtime_error(std::string("Failed to record update check: ") + e.what());
  }
  if (!response.success()) throw std::runtime_error("Failed to update record: " + response.status_text());

  Json rows;
  try {
    rows = Json::parse(response.body);
  } catch (const Json::exception& e) {  // a syntax fault, or a number out of range ("1E999")
    throw std::runtime_error(std::string("Failed to parse update-check response: ") + e.what());
  }
  if (!rows.is_array())
    throw std::runtime_error("Failed to parse update-check response: invalid type: " +
                             json_reader::describe_unexpected(rows) + ", expected a sequence");
  // A filter that matches no row still gets a success status, so the empty array is the only sign
  // that nothing was changed.
  if (rows.empty()) throw std::runtime_error("Update check not recorded: no school row matched (RLS)");
}

void record_update_check_detached(std::string school_id, std::string current_version, std::string backend_url,
                                  std::string backend_key, std::string access_token) {
  // The strings are captured by value because the caller's may be gone before the thread reads
  // them. Nothing waits for the thread, so the request can be lost if the process ends first.
  std::thread([=] {
    // An exception leaving the thread's function would end the whole program, so it has to be
    // caught here.
    try {
      record_update_check(school_id, current_version, backend_url, backend_key, access_token);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Failed to record update check (non-fatal): %s\n", e.what());
    }
  }).detach();
}

}  // namespace sarvelin::updater
