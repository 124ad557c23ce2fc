// Page origins the gateway answers: the configured list, and loopback http only when allowed.
#include <gtest/gtest.h>

#include "http/origins.hpp"

using gateway::Config;
using gateway::http::origin_allowed;

TEST(Origins, LoopbackPortsOnlyWhenTheSettingsAllowThem) {
  Config strict;
  strict.allowed_origins = {"app://localhost"};
  Config local = strict;
  local.allow_loopback_origins = true;

  struct Case {
    const char* origin;
    bool strict, local;
  };
  const Case cases[] = {
      {"app://localhost", true, true},
      {"http://127.0.0.1:4173", false, true},
      {"http://localhost:39217", false, true},
      {"http://localhost", false, true},
      {"http://127.0.0.1:65535", false, true},
      {"", false, false},
      {"http://127.0.0.1:65536", false, false},
      {"http://127.0.0.1:0", false, false},
      {"http://127.0.0.1:04173", false, false},
      {"http://127.0.0.1:", false, false},
      {"http://127.0.0.1:4173/", false, false},
      {"http://127.0.0.1:4173@evil.example.com", false, false},
      {"http://localhost.evil.example.com", false, false},
      {"http://localhost:80.evil.example.com", false, false},
      {"http://127.0.0.10:4173", false, false},
      {"https://127.0.0.1:4173", false, false},
      {"https://evil.example.com", false, false},
      {"null", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(origin_allowed(strict, c.origin), c.strict) << c.origin;
    EXPECT_EQ(origin_allowed(local, c.origin), c.local) << c.origin;
  }
}
