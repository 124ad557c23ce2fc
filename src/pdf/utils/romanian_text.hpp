// Romanian text for the PDF forms: amounts in words, dates with the month's
// name and a word wrapper that counts UTF-8 bytes. The wording is fixed: it is
// printed on documents that have already been issued.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sarvelin::pdf::utils {

// The words of 0..999 ("" for 0, "douăzeci și unu" for 21).
std::string integer_to_words_under_1000(std::uint32_t n);

// An amount of lei in words: "o mie cinci sute lei și 50/100 bani".
std::string number_to_words_ro(double amount);

// "2024-03-05" gives "5 martie 2024"; any other text comes back unchanged.
std::string format_date_ro(std::string_view date);

// Greedy wrap at `width` bytes of UTF-8; white space collapses, a word longer
// than the width stands alone on its line.
std::vector<std::string> word_wrap(std::string_view text, std::size_t width);

// A calendar date read strictly as year-month-day, or nothing.
struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};
bool parse_iso_date(std::string_view text, CalendarDate& out);

}  // namespace sarvelin::pdf::utils
