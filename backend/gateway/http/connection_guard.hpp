#pragma once
// One connection carries whole requests and nothing else. The HTTP library
// answers some requests before routing (a bad request line or header, an
// over-long line, a Range it cannot parse) without reading their bodies, and
// never reads the body of a GET; whatever such a client sent next would be
// read as a new request. So the connection is closed after any answer whose
// request was not read to its end, and requests whose body length is
// ambiguous are refused before anything is read.
//
// It also bounds how long a client may take: the head of a request (from its
// first byte) and its body have deadlines, checked on every TLS record the
// client sends, so a client that trickles a header line every few seconds
// loses its connection instead of holding a worker.
//
// The library runs each connection on one worker thread from start to end;
// the state of the current connection is kept per thread and found through
// the TLS layer's callbacks.
#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>

namespace gateway::http {

struct ConnectionLimits {
  std::chrono::milliseconds head{std::chrono::seconds(10)};  // request line and headers (and the TLS handshake)
  std::chrono::milliseconds body{std::chrono::seconds(20)};  // the body, once the headers are in
};

// Installs the TLS callbacks that follow each connection of a server.
void track_connections(SSL_CTX* ctx, ConnectionLimits limits);

// Before routing: checks the body framing (a single plain Content-Length, or
// chunked alone) and turns off the library's byte ranges, which do not apply
// to our answers. Answers 400 (and closes) when the framing is ambiguous, and
// 400 when a header value holds a NUL byte.
httplib::Server::HandlerResponse check_request(const httplib::Request& req, httplib::Response& res);

// True while answering a request the library refused before routing.
bool refused_before_routing();

// Every answer, just before it is written: whether the connection may carry
// another request; when not, the answer says `Connection: close`.
void finish_response(const httplib::Request& req, httplib::Response& res);

// Every answer, once written: ends the connection when finish_response said so.
void after_response();

}  // namespace gateway::http
