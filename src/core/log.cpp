/*
 * Writes each record as one line to standard error. The three public functions differ in level and
 * in that info first consults a cached switch; all of them end in write, where one mutex keeps
 * records from different threads apart.
 */
#include "core/log.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sarvelin::log {
namespace {

std::mutex g_mutex;

void write(const char* level, std::string_view target, std::string_view message) {
  std::lock_guard lock(g_mutex);
  // A string_view need not end in a zero byte, so the precision arguments bound both texts.
  std::fprintf(stderr, "[%s %.*s] %.*s\n", level, static_cast<int>(target.size()), target.data(),
               static_cast<int>(message.size()), message.data());
}

bool info_enabled() {
  // The environment is read at the first info call, so later changes to SARVELIN_LOG have no
  // effect.
  static const bool enabled = [] {
    const char* v = std::getenv("SARVELIN_LOG");
    return v != nullptr && std::strcmp(v, "info") == 0;
  }();
  return enabled;
}

}  // namespace

void info(std::string_view target, std::string_view message) {
  if (info_enabled()) write("INFO", target, message);
}
void warn(std::string_view target, std::string_view message) { write("WARN", target, message); }
void error(std::string_view target, std::string_view message) { write("ERROR", target, message); }

}  // namespace sarvelin::log
