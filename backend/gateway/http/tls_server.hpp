#pragma once
// The HTTPS server: the HTTP library's request handling over TLS connections
// that read and write in whole records.
//
// The library reads a request's line and headers one byte per TLS read (a
// full pass through the TLS layer for every byte of a token-sized header), and
// writes an answer's head and body as separate records, each preceded by two
// socket polls. Here a connection reads what the TLS layer has (up to a record)
// into its own buffer and serves the library's small reads from it, and keeps
// an answer's writes until the answer is complete, or before the connection
// waits for the client, so an answer leaves in as few records as its size
// allows. Requests a client sends back to back are served from the buffer
// instead of waiting for a socket that has nothing more to say.
//
// Everything else stays the library's: parsing, routing, limits, keep-alive
// counts and timeouts.
#include <httplib.h>
#include <openssl/ssl.h>
#include <poll.h>

#include <algorithm>
#include <string>

namespace gateway::http {

// One TLS connection as the library's stream: buffered reads, writes held
// until flush() (or until they grow past a few records).
class TlsStream : public httplib::Stream {
 public:
  struct Timeouts {
    time_t read_sec = 5, read_usec = 0, write_sec = 5, write_usec = 0;
  };
  TlsStream(int sock, SSL* ssl, Timeouts timeouts);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return sock_; }

  // Sends what the answer wrote so far; false when the connection failed.
  bool flush();
  // Ends the TLS session (its closing alert sent) after a good exchange.
  void close_notify();
  // Waits up to `timeout_sec` for the next request (true at once when its
  // bytes are here already); gives up early when `stopping` turns true.
  template <typename Stopping>
  bool wait_for_request(time_t timeout_sec, Stopping&& stopping);

 private:
  bool has_buffered() const;
  bool input_closed() const;
  int wait(short events, int timeout_ms) const;
  ssize_t read_record(char* into, size_t size);
  bool send_wire();

  int sock_;
  SSL* ssl_;
  Timeouts timeouts_;
  std::string remote_ip_, local_ip_;
  int remote_port_ = 0, local_port_ = 0;
  char in_[16 * 1024];
  size_t in_begin_ = 0, in_end_ = 0;
  std::string out_;
  // The TLS layer's writes land here (owned by the SSL object), so that an
  // answer's records leave in one send instead of one send per record.
  BIO* wire_ = nullptr;
  bool failed_ = false;
  bool readable_ = false;  // the socket was found readable and not read since
};

template <typename Stopping>
bool TlsStream::wait_for_request(time_t timeout_sec, Stopping&& stopping) {
  if (has_buffered()) return true;
  // In slices, so that a stopping server does not wait for idle clients.
  constexpr int kSliceMs = 100;
  for (long long left = timeout_sec * 1000LL; left > 0 && !stopping(); left -= kSliceMs) {
    const int ready = wait(POLLIN, int(std::min<long long>(left, kSliceMs)));
    if (ready != 0) {
      // The request's first read need not ask the socket again.
      readable_ = ready > 0;
      return ready > 0;
    }
  }
  return false;
}

// Sends at once what the answer on this thread's connection wrote so far (the
// request log is written after it, not before it).
void send_answer_now();

// An HTTPS server whose connections are TlsStreams.
class TlsServer : public httplib::SSLServer {
 public:
  using httplib::SSLServer::SSLServer;

 private:
  bool process_and_close_socket(socket_t sock) override;
  SSL* accept_tls(int sock);
};

}  // namespace gateway::http
