/*
 * Checks version parsing through ordering, equality, printing and refusal.
 */
#include "updater/semver.hpp"

#include <gtest/gtest.h>

using sarvelin::updater::SemVer;

// Numeric parts compare as numbers, so 2.4.3 is below 2.4.10 and beta.2 below beta.11, where
// comparing text would reverse both.
TEST(SemVer, OrdersByPrecedence) {
  // Each pair: the first is strictly lower than the second.
  const std::vector<std::pair<std::string, std::string>> lower_than = {
      {"2.4.3", "2.5.0"},           {"2.4.3", "2.4.10"},        {"2.4.3", "10.0.0"},
      {"2.5.0-beta.1", "2.5.0"},    {"2.5.0-alpha", "2.5.0-alpha.1"}, {"2.5.0-alpha.1", "2.5.0-alpha.beta"},
      {"2.5.0-beta.2", "2.5.0-beta.11"}, {"2.5.0-beta.11", "2.5.0-rc.1"},  {"2.4.3", "2.5.0-rc.1"},
  };
  for (const auto& [a, b] : lower_than) {
    EXPECT_LT(SemVer::parse(a), SemVer::parse(b)) << a << " < " << b;
    EXPECT_GT(SemVer::parse(b), SemVer::parse(a)) << b << " > " << a;
  }
  // Build metadata has no part in comparison, yet to_string keeps it.
  EXPECT_EQ(SemVer::parse("2.4.3+build.7"), SemVer::parse("2.4.3"));
  EXPECT_EQ(SemVer::parse("2.5.0-rc.1+x").to_string(), "2.5.0-rc.1+x");
}

TEST(SemVer, RefusesWhatIsNoVersion) {
  // A leading v is refused here, although the manifest reader keeps it in its version text.
  for (const char* text : {"", "2.4", "2.4.3.1", "02.4.3", "2.4.x", "2.4.3-", "2.4.3-01", "2.4.3+", "v2.4.3", "2..3"})
    EXPECT_THROW(SemVer::parse(text), std::invalid_argument) << text;
}
