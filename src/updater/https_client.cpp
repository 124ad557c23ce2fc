/*
 * Carries out one HTTP request with a fresh libcurl handle and returns the status, reason and
 * body. send() sets the options, then libcurl calls on_header and on_body during
 * curl_easy_perform, and both write into the one Transfer on send()'s stack. Failures to complete
 * the exchange become TransportError, while an error status such as 404 is an ordinary response
 * that the caller must test with success(). status_text() later turns the stored status and reason
 * into words.
 */
#include "updater/https_client.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace sarvelin::updater {
namespace {

// Must run before the first curl_easy_init, which would otherwise do the global set-up itself. The
// once_flag makes threads that arrive together wait for a single initialisation.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  HttpResponse response;
  std::size_t limit = 0;
  bool too_large = false;
  bool in_final_headers = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // A body of exactly `limit` bytes passes. With a limit of 100 and 90 bytes stored, a block of 20
  // would make 110, so none of it is kept. Returning 0 for a non-empty block makes libcurl abort
  // the transfer, and `too_large` tells send() why.
  if (t->limit != 0 && t->response.body.size() + n > t->limit) {
    t->too_large = true;
    return 0;
  }
  t->response.body.append(data, n);
  return n;
}

// Keeps the reason phrase of the last status line (after redirects).
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string line(data, n);
  // "HTTP/1.1 401 Unauthorized" has its spaces at 8 and 12, so the reason starts at 13. An HTTP/2
  // status line has no phrase and leaves the reason empty. Each status line overwrites the last
  // one, so a redirect's reason does not survive.
  if (line.rfind("HTTP/", 0) == 0) {
    auto first = line.find(' ');
    auto second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
    std::string reason = second == std::string::npos ? "" : line.substr(second + 1);
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.pop_back();
    t->response.reason = reason;
  }
  return n;
}

// The canonical phrase of a status, whatever words the server chose.
std::string standard_reason(long status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    // The empty string sends status_text() to the server's own phrase.
    default: return "";
  }
}

}  // namespace

std::string HttpResponse::status_text() const {
  std::string phrase = standard_reason(status);
  // A 418 sent with the phrase "Teapot" gives "418 Teapot"; without a phrase the result is just
  // "418", with no trailing space.
  if (phrase.empty()) phrase = reason;
  return phrase.empty() ? std::to_string(status) : std::to_string(status) + " " + phrase;
}

HttpResponse send(const HttpRequest& request) {
  global_init();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw TransportError("could not create an HTTP client");
  if (request.https_only && request.url.rfind("https://", 0) != 0)
    throw TransportError("refusing a non-HTTPS address: " + request.url);

  Transfer transfer;
  transfer.limit = request.max_body_bytes;
  char error_text[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  // Keeps libcurl from using signals for timeouts, since signals act on the whole process and do
  // not mix with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "sarvelin");
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, request.https_only ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, request.https_only ? "https" : "http,https");
  if (const char* ca = std::getenv("SARVELIN_EXTRA_CA_FILE"); ca != nullptr && *ca != '\0') {
    // Added to the system's store rather than replacing it.
    curl_easy_setopt(c, CURLOPT_CAINFO, ca);
    // CAINFO takes the place of libcurl's default bundle file, so the system's certificates have
    // to come in through this directory.
    curl_easy_setopt(c, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);

  if (request.method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // libcurl keeps this pointer without copying, so `request.body` must stay unchanged until
    // curl_easy_perform returns. The explicit size below lets the body hold NUL bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }

  curl_slist* header_list = nullptr;
  for (const auto& [name, value] : request.headers)
    header_list = curl_slist_append(header_list, (name + ": " + value).c_str());
  // libcurl would otherwise add "Expect: 100-continue" to larger bodies.
  header_list = curl_slist_append(header_list, "Expect:");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(header_list, curl_slist_free_all);
  // libcurl does not copy the list either; `headers` owns it and frees it when send() is left,
  // also by an exception.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list);

  const CURLcode code = curl_easy_perform(c);
  // Tested before `code`, because stopping in on_body also makes curl_easy_perform fail, and its
  // generic write error would hide the real cause.
  if (transfer.too_large) throw TransportError("the response is larger than " + std::to_string(request.max_body_bytes) + " bytes");
  if (code != CURLE_OK) {
    // The error buffer has the more specific text but can stay empty, hence the fallback to the
    // general text for the code.
    std::string cause = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    throw TransportError(cause);
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &transfer.response.status);
  return std::move(transfer.response);
}

}  // namespace sarvelin::updater
