/*
 * Pins the exact text of two helpers whose output is compared character by character: the UTC
 * timestamp and the percent encoding.
 */
#include "updater/record_update_check.hpp"

#include <gtest/gtest.h>

using namespace sarvelin::updater;
using namespace std::chrono;

TEST(RecordUpdateCheck, WritesTheCheckTimeInRfc3339WithTheShortestFraction) {
  const sys_seconds base = sys_days{year{2026} / 12 / 17} + hours{5} + minutes{1} + seconds{49};
  // The fraction has zero, three, six or nine digits: 120 ms gives .120 rather than .12, and a
  // single nanosecond needs all nine.
  const std::vector<std::pair<system_clock::duration, std::string>> cases = {
      {nanoseconds{0}, "2026-12-17T05:01:49+00:00"},
      {milliseconds{120}, "2026-12-17T05:01:49.120+00:00"},
      {microseconds{123456}, "2026-12-17T05:01:49.123456+00:00"},
      {nanoseconds{1}, "2026-12-17T05:01:49.000000001+00:00"},
  };
  for (const auto& [fraction, text] : cases)
    EXPECT_EQ(rfc3339_utc(system_clock::time_point(base) + duration_cast<system_clock::duration>(fraction)), text);
}

TEST(RecordUpdateCheck, PercentEncodesAllButTheUnreservedCharacters) {
  EXPECT_EQ(percent_encode("3f1c2a4e-9b7d-4c1e-8f00-123456789abc"), "3f1c2a4e-9b7d-4c1e-8f00-123456789abc");
  EXPECT_EQ(percent_encode("a.b_c~d"), "a.b_c~d");
  // Encoding works on UTF-8 bytes, so é becomes two escapes, and a space becomes %20, not a plus
  // sign.
  EXPECT_EQ(percent_encode("1&id=eq.2 or/é"), "1%26id%3Deq.2%20or%2F%C3%A9");
}
