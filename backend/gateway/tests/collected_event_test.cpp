// What the analytics collector accepts from a sender, and why it refuses the rest.
#include <gtest/gtest.h>

#include "collector/collected_event.hpp"

using gateway::collector::kMaxEventBytes;
using gateway::collector::read_event;

TEST(CollectedEvent, ReadsAWellFormedEvent) {
  auto read = read_event(R"({"app_key":"A-EU-0123456789","app_version":"2.4.3","event":"screen_viewed",
                             "props":{"screen_name":"/dashboard","n":3}})");
  ASSERT_TRUE(read.event);
  EXPECT_EQ(read.event->app_key, "A-EU-0123456789");
  EXPECT_EQ(read.event->app_version, "2.4.3");
  EXPECT_EQ(read.event->name, "screen_viewed");
  EXPECT_EQ(read.event->props.dump(), R"({"n":3,"screen_name":"/dashboard"})");
}

TEST(CollectedEvent, MissingPropertiesAreAnEmptyObject) {
  for (const char* body : {R"({"app_key":"A-EU-0123456789","app_version":"1","event":"user_logout"})",
                           R"({"app_key":"A-EU-0123456789","app_version":"1","event":"user_logout","props":null})"}) {
    auto read = read_event(body);
    ASSERT_TRUE(read.event) << body;
    EXPECT_EQ(read.event->props.dump(), "{}");
  }
}

TEST(CollectedEvent, RefusesMalformedEvents) {
  const char* refused[] = {
      "not json",
      "[]",
      R"({"app_version":"1","event":"x"})",
      R"({"app_key":"A-EU-012345678","app_version":"1","event":"x"})",      // nine digits
      R"({"app_key":"AB-EU-0123456789","app_version":"1","event":"x"})",    // two letters before the region
      R"({"app_key":"A-EU-0123456789","app_version":"","event":"x"})",
      R"({"app_key":"A-EU-0123456789","app_version":1,"event":"x"})",
      R"({"app_key":"A-EU-0123456789","app_version":"1","event":"Drop Table"})",
      R"({"app_key":"A-EU-0123456789","app_version":"1","event":"x","props":[1]})",
      R"({"app_key":"A-EU-0123456789","app_version":"1","event":"x","props":"text"})",
  };
  for (const char* body : refused) {
    auto read = read_event(body);
    EXPECT_FALSE(read.event) << body;
    EXPECT_EQ(read.status, 400) << body;
    EXPECT_FALSE(read.problem.empty()) << body;
  }
  std::string versions(65, '9');
  EXPECT_FALSE(read_event(R"({"app_key":"A-EU-0123456789","app_version":")" + versions + R"(","event":"x"})").event);
}

TEST(CollectedEvent, RefusesOversizedAndDeepBodies) {
  std::string big = R"({"app_key":"A-EU-0123456789","app_version":"1","event":"x","props":{"p":")" +
                    std::string(kMaxEventBytes, 'a') + R"("}})";
  EXPECT_EQ(read_event(big).status, 413);
  std::string deep = R"({"app_key":"A-EU-0123456789","app_version":"1","event":"x","props":{"p":)" +
                     std::string(300, '[') + std::string(300, ']') + "}}";
  EXPECT_FALSE(read_event(deep).event);
}
