/*
 * Lets a later start pass its links to the instance already running, over a local socket whose
 * address both derive from the same values. hand_over acts as the client and reports whether it
 * got a connection; listen makes this process the receiver. Incoming messages are handled on the
 * GLib main loop, and their lines go to the stored callback.
 */
#include "shell/single_instance.hpp"

#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "core/log.hpp"

namespace sarvelin::shell {
namespace {

// An abstract socket: nothing on disk, gone when the process ends.
sockaddr_un socket_address(const std::string& name, socklen_t& length) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const size_t n = std::min(name.size(), sizeof(addr.sun_path) - 1);
  // The first byte stays zero, which marks an abstract name on Linux, so the length has to tell
  // where the name ends. For "abc" it is the offset of sun_path plus 4.
  std::memcpy(addr.sun_path + 1, name.data(), n);
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return addr;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    // Empty lines are skipped and the last line needs no newline: "a\n\nb" gives "a" and "b".
    if (end > pos) out.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

}  // namespace

// The user id and the data folder are part of the name, so another user or another data folder
// counts as a separate instance.
SingleInstance::SingleInstance(const std::string& identifier, const std::string& data_dir)
    : address_(identifier + ".instance." + std::to_string(getuid()) + "." +
               std::to_string(std::hash<std::string>{}(data_dir))) {}

SingleInstance::~SingleInstance() { release(); }

// An empty list still connects and reaches the other side as an empty list, so its callback learns
// of the second start.
bool SingleInstance::hand_over(const std::vector<std::string>& urls) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  socklen_t len = 0;
  auto addr = socket_address(address_, len);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    close(fd);
    return false;
  }
  std::string message;
  for (const auto& url : urls) message += url + "\n";
  const char* p = message.data();
  size_t left = message.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Closing ends the stream, which is how the receiver knows the message is complete.
  close(fd);
  return true;
}

void SingleInstance::listen(std::function<void(std::vector<std::string>)> on_urls) {
  on_urls_ = std::move(on_urls);
  listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  socklen_t len = 0;
  auto addr = socket_address(address_, len);
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listen_fd_, 8) != 0) {
    log::warn("shell::instance", "cannot take the single-instance socket; later starts open their own window");
    if (listen_fd_ >= 0) close(listen_fd_);
    listen_fd_ = -1;
    return;
  }
  watch_ = g_unix_fd_add(
      listen_fd_, G_IO_IN,
      [](gint fd, GIOCondition, gpointer self_ptr) -> gboolean {
        auto* self = static_cast<SingleInstance*>(self_ptr);
        int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        // The listening socket does not block, so a client that has already gone gives an error
        // here instead of stalling the loop; the watch stays in place.
        if (client < 0) return G_SOURCE_CONTINUE;
        // Abstract sockets have no file permissions: accept only this user's processes.
        ucred peer{};
        socklen_t peer_len = sizeof peer;
        if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &peer_len) != 0 || peer.uid != getuid()) {
          close(client);
          return G_SOURCE_CONTINUE;
        }
        // A short message from a local process of the same user; read it whole.
        timeval timeout{2, 0};
        // The accepted socket does block, and this runs on the main loop, so each read waits two
        // seconds at most.
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string text;
        char buf[4096];
        ssize_t n;
        while (text.size() < (1 << 20) && (n = read(client, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
        close(client);
        auto urls = split_lines(text);
        if (self->on_urls_) self->on_urls_(std::move(urls));
        return G_SOURCE_CONTINUE;
      },
      this);
}

// The watch goes before the descriptor, so the main loop does not poll a closed one. Both fields
// are reset, which makes a second call, such as the destructor's, harmless.
void SingleInstance::release() {
  if (watch_) g_source_remove(watch_);
  watch_ = 0;
  if (listen_fd_ >= 0) close(listen_fd_);
  listen_fd_ = -1;
}

}  // namespace sarvelin::shell
