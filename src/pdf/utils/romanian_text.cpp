/*
 * Spells amounts and dates in Romanian and wraps text for the forms. An amount is split into whole
 * lei and hundredths; the lei are taken apart by milliards, millions and thousands, and groups
 * below a thousand are spelt from the word tables. Dates are checked against the calendar before
 * the month's name is looked up, and text that fails the check is passed through. The functions
 * share only constant tables.
 */
#include "pdf/utils/romanian_text.hpp"

#include "pdf/utils/utf8.hpp"

#include <array>
#include <cmath>
#include <cstdlib>

namespace sarvelin::pdf::utils {
namespace {

// Indexed by value, 1 to 19; the teens are single words and cannot be put together from tens and
// units.
constexpr std::array<std::string_view, 20> kUnits = {
    "",       "unu",         "doi",         "trei",          "patru",         "cinci",          "șase",
    "șapte",  "opt",         "nouă",        "zece",          "unsprezece",    "doisprezece",    "treisprezece",
    "paisprezece", "cincisprezece", "șaisprezece", "șaptesprezece", "optsprezece", "nouăsprezece"};

constexpr std::array<std::string_view, 10> kTens = {"",         "",        "douăzeci", "treizeci", "patruzeci",
                                                    "cincizeci", "șaizeci", "șaptezeci", "optzeci", "nouăzeci"};

constexpr std::array<std::string_view, 10> kHundreds = {"",          "o sută",    "două sute", "trei sute",
                                                        "patru sute", "cinci sute", "șase sute", "șapte sute",
                                                        "opt sute",  "nouă sute"};

constexpr std::array<std::string_view, 12> kMonths = {"ianuarie", "februarie", "martie",     "aprilie",
                                                      "mai",      "iunie",     "iulie",      "august",
                                                      "septembrie", "octombrie", "noiembrie", "decembrie"};

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += ' ';
    out += p;
  }
  return out;
}

// Counts of thousands, millions and milliards are spelt with the plain
// number words ("doi mii"), only one of each has its own form.
std::string whole_lei_in_words(std::uint64_t v) {
  if (v == 0) return "zero";
  std::vector<std::string> parts;
  // Spells the count of one unit and leaves the rest in v, so the calls must go from the largest
  // unit to the smallest. 2001500 gives "doi milioane", then "o mie", and the remaining 500 "cinci
  // sute".
  auto group = [&](std::uint64_t unit, std::string_view one, std::string_view many) {
    if (v < unit) return;
    const std::uint64_t count = v / unit;
    if (count >= 2) {
      // Above 999 milliards the count itself is spelt group by group.
      parts.push_back(count < 1000 ? integer_to_words_under_1000(static_cast<std::uint32_t>(count))
                                   : whole_lei_in_words(count));
      parts.back() += ' ';
      parts.back() += many;
    } else {
      parts.emplace_back(one);
    }
    v %= unit;
  };
  group(1'000'000'000ULL, "un miliard", "miliarde");
  group(1'000'000ULL, "un milion", "milioane");
  group(1'000ULL, "o mie", "mii");
  if (v > 0) parts.push_back(integer_to_words_under_1000(static_cast<std::uint32_t>(v)));
  return join(parts);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads 1..max_digits digits at `pos`.
bool read_number(std::string_view s, std::size_t& pos, std::size_t max_digits, int& out) {
  std::size_t start = pos;
  int value = 0;
  while (pos < s.size() && is_digit(s[pos]) && pos - start < max_digits) value = value * 10 + (s[pos++] - '0');
  // A third digit in a two-digit field stays at pos, where the caller's test for a hyphen or the
  // end rejects it.
  if (pos == start) return false;
  out = value;
  return true;
}

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string integer_to_words_under_1000(std::uint32_t n) {
  n %= 1000;
  std::vector<std::string> parts;
  if (n >= 100) parts.emplace_back(kHundreds[n / 100]);
  const std::uint32_t r = n % 100;
  if (r >= 1 && r <= 19) {
    parts.emplace_back(kUnits[r]);
  } else if (r >= 20) {
    std::string tens(kTens[r / 10]);
    parts.push_back(tens);
    // 342 becomes "trei sute", "patruzeci" and "și doi"; a round ten such as 40 gets no "și".
    if (r % 10 != 0) parts.push_back("și " + std::string(kUnits[r % 10]));
  }
  return join(parts);
}

std::string number_to_words_ro(double amount) {
  // NaN and the infinities have no whole part to convert, so they are spelt as zero.
  if (!std::isfinite(amount)) amount = 0;
  // Negative amounts are spelt as "minus" and the amount's size.
  const bool negative = amount < 0;
  if (negative) amount = -amount;
  double whole = std::floor(amount);
  double hundredths = std::round((amount - whole) * 100.0);
  if (hundredths >= 100) {  // e.g. 1.999: the fraction rounds up to a whole leu
    whole += 1;
    hundredths = 0;
  }
  const auto lei = static_cast<std::uint64_t>(whole);
  const auto bani = static_cast<std::uint64_t>(hundredths);
  std::string words = whole_lei_in_words(lei);
  // An amount such as -0.001 rounds to nothing and gives "zero lei" without the minus.
  if (negative && (lei > 0 || bani > 0)) words = "minus " + words;
  if (bani > 0) return words + " lei și " + std::to_string(bani) + "/100 bani";
  return words + " lei";
}

bool parse_iso_date(std::string_view s, CalendarDate& out) {
  std::size_t pos = 0;
  CalendarDate d;
  // The year needs exactly four digits, but the month and the day may have one or two, so
  // "2024-3-5" passes too.
  if (!read_number(s, pos, 4, d.year) || pos != 4) return false;
  if (pos >= s.size() || s[pos++] != '-') return false;
  if (!read_number(s, pos, 2, d.month)) return false;
  if (pos >= s.size() || s[pos++] != '-') return false;
  if (!read_number(s, pos, 2, d.day)) return false;
  if (pos != s.size()) return false;
  // The month's range is tested first because days_in_month uses it as an index. 2023-02-29 fails
  // here.
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > days_in_month(d.year, d.month)) return false;
  // Written only once the whole text has passed, so a failed call leaves out as it was.
  out = d;
  return true;
}

std::string format_date_ro(std::string_view date) {
  CalendarDate d;
  if (!parse_iso_date(date, d)) return std::string(date);
  return std::to_string(d.day) + " " + std::string(kMonths[d.month - 1]) + " " + std::to_string(d.year);
}

std::vector<std::string> word_wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  // Adds a word to the current line if it fits together with its space, else starts a new line.
  // With a width of 9, "doi" and "trei" share a line (3 + 1 + 4 = 8) and "șase", 5 bytes, starts
  // the next.
  auto add_word = [&](std::string_view word) {
    if (word.empty()) return;
    if (line.empty()) {
      line = word;
    } else if (line.size() + 1 + word.size() <= width) {
      line += ' ';
      line += word;
    } else {
      lines.push_back(std::move(line));
      line = word;
    }
  };
  std::size_t pos = 0, word_start = 0;
  while (pos < text.size()) {
    // next_code_point moves pos past the character, so here marks the word's end and pos the next
    // possible start, even when the white space takes several bytes.
    const std::size_t here = pos;
    if (is_white_space(next_code_point(text, pos))) {
      add_word(text.substr(word_start, here - word_start));
      word_start = pos;
    }
  }
  // The last word has no white space after it to end it. Text without words gives no lines at all.
  add_word(text.substr(word_start));
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace sarvelin::pdf::utils
