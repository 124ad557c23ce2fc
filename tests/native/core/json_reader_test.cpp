/*
 * Fixes the error texts and accepted input forms of the JSON reader, using small record types
 * declared here. Each record lists its fields in a schema, which the reader uses for objects by
 * key and for arrays by position. The helpers turn a ReadError into its text, so a table of inputs
 * can be compared with expected messages.
 */
#include "core/json_reader.hpp"

#include <gtest/gtest.h>

using namespace sarvelin;
namespace jr = sarvelin::json_reader;

namespace {

// Two required strings and two optional fields. The order in schema() is also the order of the
// elements in the array form.
struct Sample {
  std::string id;
  std::string name;
  std::optional<std::string> city;
  std::optional<std::int64_t> count;
  static const jr::RecordSchema<Sample>& schema() {
    // Built once on first use; being static, it outlives the returned reference.
    static const auto s = jr::RecordSchema<Sample>("Sample")
                              .field("id", &Sample::id)
                              .field("name", &Sample::name)
                              .field("city", &Sample::city)
                              .field("count", &Sample::count);
    return s;
  }
};

// Empty text means the read succeeded. Exceptions other than ReadError pass through and fail the
// test.
std::string error_of(const Json& value) {
  try {
    jr::read<Sample>(value);
  } catch (const jr::ReadError& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(JsonReader, ReportsFaultsInTheReaderWording) {
  // {"count":"bad"} also lacks id and name, yet the type fault is what gets reported. null is
  // refused for a required field, 2.0 stays a floating point in the message, and a quote inside a
  // string is shown escaped. An array that is too short and one that is too long have different
  // wordings.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"id":"1"})", "missing field `name`"},
      {R"({"name":"a"})", "missing field `id`"},
      {R"({"id":"1","name":null})", "invalid type: null, expected a string"},
      {R"({"id":1,"name":"a"})", "invalid type: integer `1`, expected a string"},
      {R"({"id":-1,"name":"a"})", "invalid type: integer `-1`, expected a string"},
      {R"({"id":1.5,"name":"a"})", "invalid type: floating point `1.5`, expected a string"},
      {R"({"id":2.0,"name":"a"})", "invalid type: floating point `2.0`, expected a string"},
      {R"({"id":true,"name":"a"})", "invalid type: boolean `true`, expected a string"},
      {R"({"id":[],"name":"a"})", "invalid type: sequence, expected a string"},
      {R"({"id":{},"name":"a"})", "invalid type: map, expected a string"},
      {R"({"id":"1","name":"a","count":"x\"y"})", "invalid type: string \"x\\\"y\", expected i64"},
      {R"({"count":"bad"})", "invalid type: string \"bad\", expected i64"},
      {R"("text")", "invalid type: string \"text\", expected struct Sample"},
      {R"(null)", "invalid type: null, expected struct Sample"},
      {R"(["1"])", "invalid length 1, expected struct Sample with 4 elements"},
      {R"(["1","a",null,null,5])", "invalid length 5, expected fewer elements in array"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(error_of(Json::parse(input)), expected) << input;
}

TEST(JsonReader, ReadsObjectAndArrayForms) {
  // Keys are case-sensitive and unknown ones are skipped, so "ID" does not disturb "id". An empty
  // city is a present value, while the absent count stays empty.
  auto a = jr::read<Sample>(Json::parse(R"({"ID":"x","id":"1","name":"n","city":"","other":{"k":1}})"));
  EXPECT_EQ(a.id, "1");
  EXPECT_EQ(a.city, std::optional<std::string>(""));
  EXPECT_FALSE(a.count);

  // By position: id, name, city, count. null leaves an optional field empty but still takes up its
  // place.
  auto b = jr::read<Sample>(Json::parse(R"(["1","n",null,7])"));
  EXPECT_EQ(b.name, "n");
  EXPECT_FALSE(b.city);
  EXPECT_EQ(b.count, 7);
}

namespace {
// One field, to bring out the singular "1 element". Although it is optional, an empty array is
// refused: the array form needs its full length.
struct Single {
  std::optional<std::string> plate;
  static const jr::RecordSchema<Single>& schema() {
    static const auto s = jr::RecordSchema<Single>("Single").field("plate", &Single::plate);
    return s;
  }
};

template <class T>
std::string error_reading(const Json& value) {
  try {
    jr::read<T>(value);
  } catch (const jr::ReadError& e) {
    return e.what();
  }
  return "";
}
}  // namespace

TEST(JsonReader, NamesOneElementAndReadsTextMaps) {
  using TextMap = std::map<std::string, std::string>;
  EXPECT_EQ(error_reading<Single>(Json::array()), "invalid length 0, expected struct Single with 1 element");
  EXPECT_EQ(error_reading<TextMap>(nullptr), "invalid type: null, expected a map");
  // The message describes the faulty value and does not name its key "b".
  EXPECT_EQ(error_reading<TextMap>(Json::parse(R"({"a":"x","b":2})")), "invalid type: integer `2`, expected a string");
  // The outer parentheses are needed because braces do not stop the macro from splitting its
  // arguments at the comma.
  EXPECT_EQ(jr::read<TextMap>(Json::parse(R"({"a":"x"})")), (TextMap{{"a", "x"}}));
}

// Ids and names that end up in a path: texts that name no entry, or that the
// system would cut at a NUL, are a bad value; everything else is taken as is.
TEST(JsonReader, PathTextRefusesNamesThatNameNothing) {
  // The "ok:" prefix keeps an accepted text apart from an error message and shows that it came
  // back unchanged.
  auto outcome = [](const Json& value) -> std::string {
    try {
      return "ok:" + jr::read<jr::PathText>(value).text;
    } catch (const jr::ReadError& e) {
      return e.what();
    }
  };
  // "./a" and "a/." pass because they still contain a name; "/" and ".." are accepted as well.
  for (const std::string text : {"a", "receipt_P-17", "documents/x.pdf", "./a", "a/.", "/", "/abs/x.pdf", "..", " "})
    EXPECT_EQ(outcome(text), "ok:" + text) << text;
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"", "\"\""}, {".", "\".\""}, {"./", "\"./\""}, {".//./", "\".//./\""},
      {std::string("a\0b", 3), "\"a\\u{0}b\""}, {std::string("\0", 1), "\"\\u{0}\""}};
  for (const auto& [text, shown] : refused)
    EXPECT_EQ(outcome(text), "invalid value: string " + shown + ", expected a file or folder name") << shown;
  // A value that is not text gets the ordinary type error, not the one about names.
  EXPECT_EQ(outcome(5), "invalid type: integer `5`, expected a string");
}
