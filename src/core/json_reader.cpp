/*
 * Words the faults that JSON reading can meet, throws them as ReadError, and reads path texts. The
 * type and value faults name the offending value through describe_unexpected, which gives arrays
 * and objects by kind only, without their contents. The header's reader templates call these
 * functions and rely on their not returning.
 */
#include "core/json_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sarvelin::json_reader {
namespace {

// Debug-style quoting of a text: quotes, backslashes and control characters escaped.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Shortest text that reads back to the same double, always with a decimal point.
std::string float_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  // Digits are added until the text reads back equal, so 0.1 stops at "0.1"; 17 digits are enough
  // for any double. Below, 2 becomes "2.0", while 1e20 stays "1e+20".
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  std::string text = buf;
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string describe_unexpected(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    // Unsigned and signed integers are fetched separately, since a value above the int64 maximum
    // would print wrongly as signed.
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    case Json::value_t::string: return "string " + quoted(value.get<std::string>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "unit value";
  }
}

void fail_invalid_type(const Json& value, std::string_view expected) {
  throw ReadError("invalid type: " + describe_unexpected(value) + ", expected " + std::string(expected));
}

void fail_invalid_value(const Json& value, std::string_view expected) {
  throw ReadError("invalid value: " + describe_unexpected(value) + ", expected " + std::string(expected));
}

PathText Reader<PathText>::read(const Json& value) {
  PathText out{Reader<std::string>::read(value)};
  const std::string& text = out.text;
  bool names_an_entry = false;
  std::size_t start = 0;
  // Looks for one part between slashes that is neither empty nor ".": "./a" passes on "a", "./"
  // has none. ".." counts as a name here. An empty text is seen as one empty part.
  while (start <= text.size() && !names_an_entry) {
    // min turns "no more slashes" into the text's length, so the last part is still taken and the
    // next start lies past the end, which ends the loop.
    const std::size_t slash = std::min(text.find('/', start), text.size());
    const std::string_view part = std::string_view(text).substr(start, slash - start);
    names_an_entry = !part.empty() && part != ".";
    start = slash + 1;
  }
  const bool absolute = !text.empty() && text.front() == '/';
  // An absolute path passes without a named part, so "/" is accepted; a NUL is refused in either
  // case.
  if (text.find('\0') != std::string::npos || (!names_an_entry && !absolute))
    fail_invalid_value(value, "a file or folder name");
  return out;
}

void fail_missing_field(std::string_view field) {
  throw ReadError("missing field `" + std::string(field) + "`");
}

void fail_invalid_length(std::size_t length, std::string_view expected) {
  throw ReadError("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

}  // namespace sarvelin::json_reader
