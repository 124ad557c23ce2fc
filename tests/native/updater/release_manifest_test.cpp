// The release manifest of the update feed: what reads, and what is refused.
#include <gtest/gtest.h>

#include <string>

#include "updater/release_manifest.hpp"

using namespace sarvelin;
using namespace sarvelin::updater;
using namespace std::string_literals;

TEST(ReleaseManifest, ReadsTheVersionNotesAndPlatformEntry) {
  const auto m = ReleaseManifest::parse(
      R"({"version":"v2.5.0","notes":"Corecturi","platforms":{"linux-x86_64":{"url":"https://u/a.tar.gz","signature":"c2ln"}}})");
  EXPECT_EQ(m.version, "v2.5.0");
  EXPECT_EQ(m.notes, "Corecturi");
  EXPECT_FALSE(m.pub_date);
  const auto entry = m.platform("linux-x86_64");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->url, "https://u/a.tar.gz");
  EXPECT_FALSE(m.platform("windows-x86_64"));
}

// A NUL byte ends the text for the JSON library: what follows it must not be
// dropped silently, whatever stands before it. A number past the range of a
// double is a fault of the body like any other.
TEST(ReleaseManifest, RefusesBodiesThatAreNoManifest) {
  const std::string valid = R"({"version":"1.0.0","platforms":{}})";
  for (const std::string& body : {valid + "\0junk"s, "\0"s + valid, ""s, "[1,"s, R"({"version":"1.0.0"})"s,
                                  R"({"version":"1.0.0","platforms":[]})"s,
                                  "1440E955"s, R"({"version":"1.0.0","platforms":{},"n":-1e400})"s}) {
    EXPECT_THROW(ReleaseManifest::parse(body), json_reader::ReadError) << body.size();
  }
  const auto m = ReleaseManifest::parse(R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":1}}})");
  EXPECT_THROW(m.platform("linux-x86_64"), json_reader::ReadError);
}
