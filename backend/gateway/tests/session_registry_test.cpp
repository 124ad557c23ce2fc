// What the gateway remembers of sessions between requests: a live answer is
// reused only while fresh, an end is final, and an end reported while the
// database was being asked wins over that older answer.
#include <gtest/gtest.h>

#include <string>

#include "auth/session_registry.hpp"

using namespace gateway;
using namespace std::chrono_literals;

TEST(SessionRegistry, ReusesAFreshAnswerAndKeepsEndsFinal) {
  SessionRegistry registry(60s);
  int asked = 0;
  auto live = [&] { ++asked; return true; };
  EXPECT_TRUE(registry.is_live("s1", live));
  EXPECT_TRUE(registry.is_live("s1", live));
  EXPECT_EQ(asked, 1);

  registry.ended({"s1", "s2"});
  EXPECT_FALSE(registry.is_live("s1", live));
  EXPECT_FALSE(registry.is_live("s2", live));
  EXPECT_EQ(asked, 1) << "an ended session is refused without asking";

  SessionRegistry always_ask(0s);
  EXPECT_TRUE(always_ask.is_live("s3", live));
  EXPECT_FALSE(always_ask.is_live("s3", [&] { ++asked; return false; })) << "an end made elsewhere is seen";
  EXPECT_FALSE(always_ask.is_live("s3", live));
  EXPECT_EQ(asked, 3);
}

TEST(SessionRegistry, AnEndReportedDuringTheLookupWins) {
  SessionRegistry racing(0s);
  EXPECT_TRUE(racing.is_live("s", [] { return true; }));
  EXPECT_FALSE(racing.is_live("s", [&] {
    racing.ended({"s"});  // a sign-out commits while the database answers "live"
    return true;
  }));
  EXPECT_FALSE(racing.is_live("s", [] { return true; }));
}

TEST(SessionRegistry, StaysBoundedAndAnEndJustReportedIsKept) {
  SessionRegistry registry(60s, 4);
  int asked = 0;
  for (int i = 0; i < 1000; ++i) registry.is_live("live-" + std::to_string(i), [&] { ++asked; return true; });
  registry.ended({"gone"});
  EXPECT_FALSE(registry.is_live("gone", [&] { ++asked; return true; }));
  EXPECT_EQ(asked, 1000);
}
