/*
 * Checks the Romanian text helpers: numbers and amounts spelt in words, dates written out with the
 * month's name, and text wrapped into lines. Each test is a table of inputs with the exact
 * expected output, and the helpers are called directly with no shared state.
 */
#include "pdf/utils/romanian_text.hpp"

#include <gtest/gtest.h>

using namespace sarvelin::pdf::utils;

// Zero gives no words here; the amount test below expects "zero lei" for it. The joining "și"
// stands only between tens and units, as in 21, and not after the hundreds: 616 has none.
TEST(RomanianText, WordsBelowOneThousand) {
  const std::vector<std::pair<unsigned, std::string>> cases = {
      {0, ""},           {1, "unu"},          {12, "doisprezece"},     {19, "nouăsprezece"},
      {20, "douăzeci"},  {21, "douăzeci și unu"}, {100, "o sută"},      {101, "o sută unu"},
      {110, "o sută zece"}, {200, "două sute"}, {616, "șase sute șaisprezece"},
      {999, "nouă sute nouăzeci și nouă"}};
  for (const auto& [n, words] : cases) EXPECT_EQ(integer_to_words_under_1000(n), words) << n;
}

// The fraction is given in hundredths without padding, so 10.05 ends in 5/100, and it is left out
// when it rounds to nothing, as with 0.001. For 1.999 the hundredths round to 100 and carry,
// giving two whole lei.
TEST(RomanianText, AmountsInWords) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "zero lei"},
      {0.5, "zero lei și 50/100 bani"},
      {1, "unu lei"},
      {10.05, "zece lei și 5/100 bani"},
      {21, "douăzeci și unu lei"},
      {101, "o sută unu lei"},
      {350, "trei sute cincizeci lei"},
      {350.0, "trei sute cincizeci lei"},
      {1000, "o mie lei"},
      {1001, "o mie unu lei"},
      {1234.56, "o mie două sute treizeci și patru lei și 56/100 bani"},
      {1500.5, "o mie cinci sute lei și 50/100 bani"},
      {2000, "doi mii lei"},
      {21000, "douăzeci și unu mii lei"},
      {100000, "o sută mii lei"},
      {1000000, "un milion lei"},
      {1001001, "un milion o mie unu lei"},
      {2500000, "doi milioane cinci sute mii lei"},
      {1999999, "un milion nouă sute nouăzeci și nouă mii nouă sute nouăzeci și nouă lei"},
      // Past what the fixed wording covers: a fraction that rounds to a whole
      // leu carries over, milliards get their own word, a negative amount is
      // spelt with "minus".
      {1.999, "doi lei"},
      {0.001, "zero lei"},
      {2000000000, "doi miliarde lei"},
      {1000000000, "un miliard lei"},
      {-150.25, "minus o sută cincizeci lei și 25/100 bani"},
  };
  for (const auto& [amount, words] : cases) EXPECT_EQ(number_to_words_ro(amount), words) << amount;
}

// Text that is not exactly one real calendar date comes back unchanged: 2023 is no leap year, so
// its 29 February stays as typed, and so does a date followed by a time or a single space. A day
// loses its leading zero, 05 becoming 5.
TEST(RomanianText, DatesWrittenOut) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2024-03-05", "5 martie 2024"},
      {"2025-12-31", "31 decembrie 2025"},
      {"2024-01-01", "1 ianuarie 2024"},
      {"2024-02-29", "29 februarie 2024"},
      {"2023-02-29", "2023-02-29"},
      {"2024-02-30", "2024-02-30"},
      {"2024-13-01", "2024-13-01"},
      {"05.03.2024", "05.03.2024"},
      {"2024-03-05T10:00:00", "2024-03-05T10:00:00"},
      {"2024-03-05 ", "2024-03-05 "},
      {"", ""},
  };
  for (const auto& [input, written] : cases) EXPECT_EQ(format_date_ro(input), written) << input;
}

TEST(RomanianText, WrapsByBytes) {
  using Lines = std::vector<std::string>;
  // The limit is inclusive: "aa bb" is five bytes and fits a width of 5, but not 4. A word longer
  // than the limit is never cut and takes a line of its own, so a line may exceed the width. Blank
  // text gives no lines, not one empty line.
  const std::vector<std::tuple<std::string, std::size_t, Lines>> cases = {
      {"", 10, {}},
      {" \t\n ", 10, {}},
      {"aa bb cc", 5, {"aa bb", "cc"}},
      {"aa bb cc", 4, {"aa", "bb", "cc"}},
      {"abcdefghijkl", 5, {"abcdefghijkl"}},
      {"x abcdefghijkl y", 5, {"x", "abcdefghijkl", "y"}},
      {"ță ță", 8, {"ță", "ță"}},  // 9 bytes: the letters count two each
      {"ta ta", 8, {"ta ta"}},
      {"  aa\n\n bb\u00A0cc  ", 20, {"aa bb cc"}},  // no-break space is white space too
  };
  for (const auto& [text, width, lines] : cases) EXPECT_EQ(word_wrap(text, width), lines) << text << " / " << width;
}
