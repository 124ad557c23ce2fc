/*
 * Checks a requested cast against a fixed list of data type names and returns it in lower case
 * with its array suffixes kept.
 */
#include "rest/cast_type.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace gateway::rest {

namespace {

constexpr std::array<std::string_view, 24> kScalarTypes = {
    "text",    "varchar", "char",    "bpchar", "smallint",  "int2",        "integer",  "int",
    "int4",    "bigint",  "int8",    "numeric", "decimal",  "boolean",     "bool",     "date",
    "time",    "timetz",  "timestamp", "timestamptz", "interval", "uuid", "json",     "jsonb"};

bool is_type_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

std::optional<std::string> allowed_cast_type(const std::string& text) {
  std::string name = text;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  // Only the base name is looked up: INT[][] gives base int and the result int[][]. A bare []
  // keeps its brackets, since the loop needs more than two characters, and fails the character
  // test.
  std::string_view base = name;
  while (base.size() > 2 && base.substr(base.size() - 2) == "[]") base.remove_suffix(2);
  if (base.empty() || !std::all_of(base.begin(), base.end(), is_type_char)) return std::nullopt;
  if (std::find(kScalarTypes.begin(), kScalarTypes.end(), base) == kScalarTypes.end()) return std::nullopt;
  return name;
}

}  // namespace gateway::rest
