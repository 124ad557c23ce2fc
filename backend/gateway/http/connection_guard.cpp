#include "http/connection_guard.hpp"

#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>

#include "core/api_error.hpp"
#include "http/http_util.hpp"

namespace gateway::http {

namespace {

using Clock = std::chrono::steady_clock;

enum class Phase { idle, head, body };

struct Current {
  const SSL* ssl = nullptr;
  Phase phase = Phase::idle;
  Clock::time_point deadline{};
  bool routed = false;  // the library handed the current request to routing
  bool close = false;   // the connection ends after the current answer
};

thread_local Current current;
ConnectionLimits limits;

// No more requests from this connection: the TLS layer reports the end of the
// stream on the next read, and the socket stops delivering new bytes.
void stop_reading(const SSL* ssl, bool drop_unread) {
  SSL* s = const_cast<SSL*>(ssl);
  SSL_set_shutdown(s, SSL_get_shutdown(s) | SSL_RECEIVED_SHUTDOWN);
  const int fd = SSL_get_fd(s);
  if (fd < 0) return;
  ::shutdown(fd, SHUT_RD);
  if (!drop_unread) return;
  // Bytes the client already sent after the request are read and dropped, so
  // closing the socket does not reset the connection before the client has
  // read its answer.
  char sink[16384];
  for (int i = 0; i < 64; ++i)
    if (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) <= 0) break;
}

void on_info(const SSL* ssl, int where, int) {
  // A new connection on this worker (a renegotiation or key update of the same
  // connection keeps its deadline).
  if ((where & SSL_CB_HANDSHAKE_START) && (current.ssl != ssl || SSL_in_before(ssl)))
    current = Current{ssl, Phase::head, Clock::now() + limits.head};
}

void on_message(int write_p, int, int content_type, const void*, size_t, SSL* ssl, void*) {
  if (write_p || content_type != SSL3_RT_HEADER || ssl != current.ssl) return;
  const auto now = Clock::now();
  if (current.phase == Phase::idle) {
    current.phase = Phase::head;  // the first record of the next request
    current.deadline = now + limits.head;
  } else if (now > current.deadline) {
    // Too slow: the rest of this record is never read and nothing is answered.
    SSL_set_shutdown(ssl, SSL_get_shutdown(ssl) | SSL_RECEIVED_SHUTDOWN);
    ::shutdown(SSL_get_fd(ssl), SHUT_RDWR);
  }
}

bool digits_only(const std::string& s) {
  return !s.empty() && s.size() <= 18 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool body_framing_is_clear(const httplib::Request& req) {
  const auto lengths = req.headers.count("Content-Length");
  const auto encodings = req.headers.count("Transfer-Encoding");
  if (lengths > 1 || encodings > 1) return false;
  if (encodings == 1) return lengths == 0 && strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0;
  return lengths == 0 || digits_only(req.get_header_value("Content-Length"));
}

bool declares_body(const httplib::Request& req) {
  if (req.has_header("Transfer-Encoding")) return true;
  const std::string length = req.get_header_value("Content-Length");
  return !length.empty() && length.find_first_not_of('0') != std::string::npos;
}

// The library reads the body of these methods before calling a handler; a
// handler (or the not-found answer) therefore saw the whole body, and only
// the library's own refusals (too large, bad chunks) leave some unread.
bool body_read_to_end(const httplib::Request& req, const httplib::Response& res) {
  const std::string& m = req.method;
  if (m != "POST" && m != "PUT" && m != "PATCH" && m != "DELETE") return false;
  if (res.status < 400) return true;
  if (req.has_header("Transfer-Encoding") || req.is_multipart_form_data()) return false;
  return std::to_string(req.body.size()) == req.get_header_value("Content-Length");
}

}  // namespace

void track_connections(SSL_CTX* ctx, ConnectionLimits l) {
  limits = l;
  SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_info_callback(ctx, on_info);
  SSL_CTX_set_msg_callback(ctx, on_message);
}

httplib::Server::HandlerResponse check_request(const httplib::Request& req, httplib::Response& res) {
  current.routed = true;
  current.phase = Phase::body;
  current.deadline = Clock::now() + limits.body;
  // Byte ranges would cut a JSON answer (or an error) mid-value; item ranges
  // are the REST routes' own business.
  const_cast<httplib::Request&>(req).ranges.clear();
  if (!body_framing_is_clear(req)) {
    current.close = true;
    send_rest_error(res, ApiError(400, "PGRST100", "The length of the request body is ambiguous"));
    return httplib::Server::HandlerResponse::Handled;
  }
  // The library hands header values out as C strings, cut at a NUL byte:
  // "Bearer <token>\0anything" would be read as the token alone.
  for (const auto& [name, value] : req.headers) {
    if (value.find('\0') == std::string::npos) continue;
    send_rest_error(res, parse_error("\"failed to parse header\"", "a NUL character is not allowed in a request"));
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

bool refused_before_routing() { return !current.routed; }

void finish_response(const httplib::Request& req, httplib::Response& res) {
  if (!current.routed || (declares_body(req) && !body_read_to_end(req, res))) current.close = true;
  if (current.close) {
    res.headers.erase("Keep-Alive");
    if (res.get_header_value("Connection") != "close") res.set_header("Connection", "close");
  }
  current.routed = false;
  current.phase = Phase::idle;
}

void after_response() {
  if (!current.close) return;
  current.close = false;
  if (current.ssl) stop_reading(current.ssl, true);
}

}  // namespace gateway::http
