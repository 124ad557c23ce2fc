// Child processes: the converter, the system opener and the printer.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sarvelin::platform {

struct ProcessResult {
  int exit_code = -1;     // -1 when killed by a signal or the time limit
  bool timed_out = false;
  std::string stdout_text;
  std::string stderr_text;
};

// Runs argv[0] (looked up on PATH when it has no slash) with the given
// arguments, no shell involved. Kills it after `limit`. `environment` holds
// "NAME=value" entries that replace or add to this process's environment for
// the child only. Throws std::runtime_error with the system's reason when it
// cannot be started.
ProcessResult run_process(const std::vector<std::string>& argv,
                          std::optional<std::chrono::milliseconds> limit = std::nullopt,
                          const std::vector<std::string>& environment = {});

// Starts argv[0] (looked up on PATH) with the given arguments and returns at
// once; the program's output is discarded and its end is not observed (it is
// reaped in the background). Throws std::runtime_error when it cannot start.
void start_detached(const std::vector<std::string>& argv);

// Opens a file or an http(s) address with the desktop's default application
// (xdg-open), without waiting for that application. Throws std::runtime_error
// when the opener cannot be started or refuses.
void open_with_default_app(const std::string& target);

}  // namespace sarvelin::platform
