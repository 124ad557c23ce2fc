/*
 * Strips a typed street label by measuring it on a view that skips leading blanks, then cutting it
 * and the blanks behind it. Each path that finds no label, or nothing after one, returns the
 * original text.
 */
#include "core/street.hpp"

#include <cctype>

namespace sarvelin {
namespace {

bool starts_with_word(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  // Only the text is lowered, so callers must pass the word in lower case.
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string street_without_label(std::string_view street) {
  std::size_t start = 0;
  while (start < street.size() && is_blank(street[start])) ++start;
  const std::string_view rest = street.substr(start);
  std::size_t label = 0;
  // The character after the label decides: "Stradal" is no label, while "  Strada  Florilor 5" has
  // label 6, after 8 and gives "Florilor 5".
  if (starts_with_word(rest, "strada") && (rest.size() == 6 || rest[6] == '.' || is_blank(rest[6])))
    label = rest.size() > 6 && rest[6] == '.' ? 7 : 6;
  else if (starts_with_word(rest, "str.")) label = 4;
  else if (starts_with_word(rest, "str") && rest.size() > 3 && is_blank(rest[3])) label = 3;
  if (label == 0) return std::string(street);
  std::size_t after = label;
  while (after < rest.size() && is_blank(rest[after])) ++after;
  // A label alone is no street: kept as typed.
  if (after == rest.size()) return std::string(street);
  return std::string(rest.substr(after));
}

}  // namespace sarvelin
