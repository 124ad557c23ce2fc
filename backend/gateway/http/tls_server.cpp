#include "http/tls_server.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace gateway::http {

namespace {

// Held answers go out once they pass this, so a streamed body never piles up.
constexpr size_t kFlushAt = 64 * 1024;
// A TLS read that reports "try again" (a post-handshake message) is retried
// this many times before the connection is given up.
constexpr int kReadRetries = 1000;

// The stream this thread serves, while it serves one.
thread_local TlsStream* serving = nullptr;

int millis(time_t sec, time_t usec) {
  const long long ms = sec * 1000LL + usec / 1000;
  return int(std::min<long long>(ms, INT_MAX));
}

void address_of(int sock, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  const int r = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len)
                     : ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
  if (r != 0) return;
  char host[NI_MAXHOST];
  if (::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0)
    ip = host;
  if (addr.ss_family == AF_INET) port = ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  if (addr.ss_family == AF_INET6) port = ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
}

void set_blocking(int sock, bool blocking) {
  const int flags = ::fcntl(sock, F_GETFL, 0);
  ::fcntl(sock, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

}  // namespace

TlsStream::TlsStream(int sock, SSL* ssl, Timeouts timeouts) : sock_(sock), ssl_(ssl), timeouts_(timeouts) {
  // A connection's addresses do not change: asked once, not per request.
  address_of(sock_, true, remote_ip_, remote_port_);
  address_of(sock_, false, local_ip_, local_port_);
  // After the handshake: the socket stays the TLS layer's source, its output
  // goes to memory until flush() sends it.
  wire_ = BIO_new(BIO_s_mem());
  if (wire_)
    SSL_set0_wbio(ssl_, wire_);
  else
    failed_ = true;
}

bool TlsStream::input_closed() const { return SSL_get_shutdown(ssl_) & SSL_RECEIVED_SHUTDOWN; }

bool TlsStream::has_buffered() const {
  // Once reading has been stopped (the connection ends after its answer),
  // bytes the client sent beyond the request are never served.
  return !input_closed() && (in_begin_ < in_end_ || SSL_has_pending(ssl_));
}

int TlsStream::wait(short events, int timeout_ms) const {
  pollfd p{sock_, events, 0};
  for (;;) {
    const int r = ::poll(&p, 1, timeout_ms);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

bool TlsStream::is_readable() const {
  return has_buffered() || wait(POLLIN, millis(timeouts_.read_sec, timeouts_.read_usec)) > 0;
}

bool TlsStream::is_writable() const { return !failed_ && wait(POLLOUT, millis(timeouts_.write_sec, timeouts_.write_usec)) > 0; }

ssize_t TlsStream::read_record(char* into, size_t size) {
  const int want = int(std::min<size_t>(size, INT_MAX));
  for (int attempt = 0; attempt < kReadRetries; ++attempt) {
    // What reading made the TLS layer write (a key update's answer) goes out
    // before this waits for the client.
    if (!send_wire()) return -1;
    const bool known_readable = std::exchange(readable_, false);
    if (!SSL_has_pending(ssl_) && !known_readable && wait(POLLIN, millis(timeouts_.read_sec, timeouts_.read_usec)) <= 0)
      return -1;
    const int n = SSL_read(ssl_, into, want);
    if (n > 0) return n;
    const int err = SSL_get_error(ssl_, n);
    if (err == SSL_ERROR_ZERO_RETURN) return 0;
    if (err != SSL_ERROR_WANT_READ) return -1;
  }
  return -1;
}

ssize_t TlsStream::read(char* ptr, size_t size) {
  if (input_closed()) return 0;
  if (in_begin_ == in_end_) {
    // The client may be waiting for what was written so far (an interim
    // "100 Continue"), so it goes out before this waits for the client.
    if (!flush()) return -1;
    // Large reads (a body) go straight to the caller; small ones (lines) refill the buffer.
    if (size >= sizeof in_) return read_record(ptr, size);
    const ssize_t n = read_record(in_, sizeof in_);
    if (n <= 0) return n;
    in_begin_ = 0;
    in_end_ = size_t(n);
  }
  const size_t n = std::min(size, in_end_ - in_begin_);
  std::memcpy(ptr, in_ + in_begin_, n);
  in_begin_ += n;
  return ssize_t(n);
}

ssize_t TlsStream::write(const char* ptr, size_t size) {
  if (failed_) return -1;
  out_.append(ptr, size);
  if (out_.size() >= kFlushAt && !flush()) return -1;
  return ssize_t(size);
}

bool TlsStream::flush() {
  if (failed_) return false;
  // Into memory: every record of the answer is made before any is sent, so
  // the client gets (and wakes for) the whole answer at once.
  for (size_t done = 0; done < out_.size();) {
    const int n = SSL_write(ssl_, out_.data() + done, int(std::min<size_t>(out_.size() - done, INT_MAX)));
    if (n <= 0) {
      failed_ = true;
      break;
    }
    done += size_t(n);
  }
  out_.clear();
  return send_wire();
}

bool TlsStream::send_wire() {
  if (failed_) return false;
  char* data = nullptr;
  const long pending = BIO_get_mem_data(wire_, &data);
  size_t sent = 0;
  while (sent < size_t(pending)) {
    const ssize_t n = ::send(sock_, data + sent, size_t(pending) - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full socket buffer waits, within the write timeout, for the client to read.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        wait(POLLOUT, millis(timeouts_.write_sec, timeouts_.write_usec)) > 0)
      continue;
    failed_ = true;
    break;
  }
  (void)BIO_reset(wire_);
  return !failed_;
}

void TlsStream::close_notify() {
  SSL_shutdown(ssl_);
  send_wire();
}

void TlsStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip = remote_ip_;
  port = remote_port_;
}

void TlsStream::get_local_ip_and_port(std::string& ip, int& port) const {
  ip = local_ip_;
  port = local_port_;
}

void send_answer_now() {
  if (serving) serving->flush();
}

SSL* TlsServer::accept_tls(int sock) {
  SSL* ssl = SSL_new(ssl_context());
  if (!ssl) return nullptr;
  // A record's header and body in one socket read (and any records behind it).
  SSL_set_read_ahead(ssl, 1);
  // The handshake runs on a non-blocking socket so that each wait for the
  // client has the read timeout.
  set_blocking(sock, false);
  bool done = SSL_set_fd(ssl, sock) == 1;
  const int timeout_ms = millis(read_timeout_sec_, read_timeout_usec_);
  while (done) {
    const int r = SSL_accept(ssl);
    if (r == 1) break;
    const int err = SSL_get_error(ssl, r);
    pollfd p{sock, short(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    if ((err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) || ::poll(&p, 1, timeout_ms) <= 0) done = false;
  }
  set_blocking(sock, true);
  if (!done) {
    SSL_free(ssl);
    return nullptr;
  }
  return ssl;
}

bool TlsServer::process_and_close_socket(socket_t sock) {
  bool ok = false;
  if (SSL* ssl = accept_tls(sock)) {
    TlsStream stream(sock, ssl, {read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_});
    serving = &stream;
    const auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
    for (size_t left = keep_alive_max_count_; left > 0 && !stopping(); --left) {
      if (!stream.wait_for_request(keep_alive_timeout_sec_, stopping)) break;
      bool closed = false;
      ok = process_request(stream, left == 1, closed, [ssl](httplib::Request& req) { req.ssl = ssl; });
      // The answer (also a refusal of a malformed request) goes out whole.
      ok = stream.flush() && ok;
      if (!ok || closed) break;
    }
    serving = nullptr;
    // A graceful end only after a good exchange: a failed one may have lost the peer.
    if (ok) stream.close_notify();
    SSL_free(ssl);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace gateway::http
