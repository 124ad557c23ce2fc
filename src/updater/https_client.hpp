// One HTTP exchange over libcurl. The operating system's trust store is used,
// plus the CA file named by SARVELIN_EXTRA_CA_FILE when it is set (the local
// backend and the local test feed sign their certificates with their own CA).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace sarvelin::updater {

// The request could not be carried out (name lookup, connection, TLS, a body
// larger than allowed); what() is the cause.
class TransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::string body;
  bool https_only = false;           // refuse any address (and redirect) that is not https
  std::size_t max_body_bytes = 0;    // 0: no limit
};

struct HttpResponse {
  long status = 0;
  std::string reason;  // the reason phrase of the status line, e.g. "Unauthorized"
  std::string body;

  bool success() const { return status >= 200 && status <= 299; }
  // "401 Unauthorized": the standard phrase, else the one the server sent.
  std::string status_text() const;
};

HttpResponse send(const HttpRequest& request);

}  // namespace sarvelin::updater
