/*
 * Replaces the running process with the installed program, passing on the arguments this process
 * was started with; on success the call never returns.
 */
#include "updater/app_restart.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "updater/update_settings.hpp"

namespace sarvelin::updater {

void restart_installed_application() {
  const std::string program = installed_executable().string();
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t start = 0; start < raw.size();) {
    const auto end = raw.find('\0', start);
    // Each argument ends in a zero byte, so "a\0\0b\0" gives "a", "" and "b": empty arguments
    // survive.
    args.push_back(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (args.empty()) args.push_back(program);
  args[0] = program;
  std::vector<char*> argv;
  // These pointers reach into the strings of args, which must stay unchanged until execv.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  throw std::runtime_error("Failed to restart " + program + ": " + std::strerror(errno));
}

}  // namespace sarvelin::updater
