// A broken promise of the code under test: printed, then abort() so that
// libFuzzer stops and writes the input as a crash reproducer.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(condition, what)                                                     \
  do {                                                                                  \
    if (!(condition)) ::fuzz_support::broken(#condition, what, __FILE__, __LINE__);     \
  } while (0)

namespace fuzz_support {

[[noreturn]] inline void broken(const char* condition, std::string_view what, const char* file, int line) {
  std::fprintf(stderr, "\nINVARIANT BROKEN at %s:%d: %s\n  %.*s\n", file, line, condition, int(what.size()),
               what.data());
  std::abort();
}

}  // namespace fuzz_support
