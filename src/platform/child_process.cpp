/*
 * Starts other programs through posix_spawnp, either waiting for them or leaving them to run.
 * run_process gathers both output streams through pipes until they close or the time limit passes,
 * then reaps the child and reports its exit code; open_with_default_app builds on it and turns a
 * failure into an exception. start_detached discards the output and leaves the reaping to a
 * background thread. Both give the child /dev/null as standard input, so reading it meets end of
 * file at once.
 */
#include "platform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace sarvelin::platform {
namespace {

// Owns both ends of a pipe. Close-on-exec keeps the originals out of spawned programs, which get
// only the copies made by dup2.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (pipe2(fd, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
  }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  void close_end(int i) {
    if (fd[i] >= 0) close(fd[i]);
    // Marks the end as closed, so that the destructor does not close a number that may be in use
    // again.
    fd[i] = -1;
  }
};

// This process's environment with `changes` ("NAME=value") put in place of
// entries of the same name. The texts stay owned by `changes` and environ.
std::vector<char*> child_environment(const std::vector<std::string>& changes) {
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<char*> out;
  for (char** e = environ; *e != nullptr; ++e) {
    bool replaced = false;
    for (const auto& change : changes) replaced = replaced || name_of(*e) == name_of(change);
    if (!replaced) out.push_back(*e);
  }
  for (const auto& change : changes) out.push_back(const_cast<char*>(change.c_str()));
  out.push_back(nullptr);
  return out;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, std::optional<std::chrono::milliseconds> limit,
                          const std::vector<std::string>& environment) {
  if (argv.empty()) throw std::runtime_error("no program given");
  Pipe out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  std::vector<char*> envp = child_environment(environment);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns its error code, so errno is not consulted here.
  if (rc != 0) throw std::runtime_error(std::strerror(rc));
  // The parent's write ends have to go, or the pipes would not report end of file and the loop
  // below would not finish.
  out.close_end(1);
  err.close_end(1);

  ProcessResult result;
  const auto deadline = limit ? std::chrono::steady_clock::now() + *limit : std::chrono::steady_clock::time_point::max();
  // Both pipes are watched together; if they were read one after the other, the child could block
  // on a full pipe.
  pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
  int open_fds = 2;
  char buf[8192];
  while (open_fds > 0) {
    int timeout_ms = -1;
    if (limit) {
      // Worked out afresh on each pass, so that output or a signal does not extend the limit. Less
      // than a millisecond left is cut to 0 and counts as timed out.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        result.timed_out = true;
        break;
      }
      timeout_ms = static_cast<int>(left.count());
    }
    int n = poll(fds, 2, timeout_ms);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        (i == 0 ? result.stdout_text : result.stderr_text).append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // poll skips negative descriptors; the real one is closed by Pipe.
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  // A killed child still has to be reaped below, or it would stay as a zombie.
  if (result.timed_out) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // After a timeout or a death by signal, exit_code keeps its initial value.
  if (!result.timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

void start_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::runtime_error("no program given");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error(std::strerror(rc));
  // Waits for the child so that it leaves no zombie; pid is captured by value because the thread
  // can outlive this call.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

void open_with_default_app(const std::string& target) {
  // xdg-open returns once the handler has been started.
  auto result = run_process({"xdg-open", target}, std::chrono::seconds(30));
  if (result.timed_out) throw std::runtime_error("the system opener did not answer");
  if (result.exit_code != 0) {
    auto reason = result.stderr_text.empty() ? "exit code " + std::to_string(result.exit_code) : result.stderr_text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
    throw std::runtime_error(reason);
  }
}

}  // namespace sarvelin::platform
