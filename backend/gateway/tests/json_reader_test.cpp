// The shared JSON reader: nesting is measured outside string literals and a
// document past the limit is refused before anything is built.
#include <gtest/gtest.h>

#include <string>

#include "core/json_reader.hpp"

using namespace gateway;

namespace {
std::string nested(int depth, const std::string& open, const std::string& close, const std::string& inside = "1") {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open;
  s += inside;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}
}  // namespace

TEST(JsonReader, CountsNestingOutsideStringsOnly) {
  struct Case {
    std::string text;
    int depth;
  };
  const Case cases[] = {
      {"1", 0},
      {"[]", 1},
      {R"({"a":[1,{"b":[]}],"c":{}})", 4},
      {R"(["[[[[", "{{{"])", 1},
      {R"({"a":"\"[[[\\", "b":[["]"]]})", 3},
      {R"(["\\"] )", 1},
      {nested(300, "[", "]"), 257},  // counting stops past the limit
  };
  for (const auto& c : cases) EXPECT_EQ(json_nesting_depth(c.text), c.depth) << c.text.substr(0, 40);
}

TEST(JsonReader, RefusesPastTheLimitAndReadsUpToIt) {
  for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{"{\"k\":", "}"}}) {
    const auto at = read_json(nested(kMaxJsonDepth, open, close));
    EXPECT_EQ(at.problem, JsonProblem::none);
    const auto past = read_json(nested(kMaxJsonDepth + 1, open, close));
    EXPECT_EQ(past.problem, JsonProblem::too_deep);
    EXPECT_EQ(read_json(nested(200000, open, close)).problem, JsonProblem::too_deep);
  }
  // Closing brackets inside strings cannot hide the real nesting.
  const std::string sneaky = nested(kMaxJsonDepth + 1, R"(["]]]]]",)", "]");
  EXPECT_EQ(read_json(sneaky).problem, JsonProblem::too_deep);
  EXPECT_EQ(read_json("[1,").problem, JsonProblem::invalid);
  EXPECT_EQ(read_json("").problem, JsonProblem::invalid);
  const auto ok = read_json(R"({"a":[1,2,"x"]})");
  ASSERT_EQ(ok.problem, JsonProblem::none);
  EXPECT_EQ(ok.value["a"][2], "x");
}

// A NUL byte ends the text for the JSON library; whatever follows it must not
// be dropped silently.
TEST(JsonReader, RefusesTextHoldingANulByte) {
  using namespace std::string_literals;
  for (const auto& text : {"1\0"s + "0\x98\x04\x04["s, "{\"a\":1}\0"s + ",\"role\":\"service_role\"}"s, "\0"s,
                           "[\"a\0b\"]"s}) {
    EXPECT_EQ(read_json(text).problem, JsonProblem::invalid) << text.size();
  }
  const auto escaped = read_json(R"(["a\u0000b"])");
  ASSERT_EQ(escaped.problem, JsonProblem::none);
  EXPECT_EQ(escaped.value[0].get<std::string>(), std::string("a\0b", 3));
}
