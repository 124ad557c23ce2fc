#include <gtest/gtest.h>

#include <filesystem>
#include <atomic>
#include <fstream>
#include <thread>

#include "pdf/document.hpp"
#include "pdf/fonts/fonts.hpp"
#include "pdf/images.hpp"
#include "pdf/utils/utf8.hpp"

using namespace sarvelin::pdf;

namespace {
const std::filesystem::path kFixtures = std::filesystem::path(SARVELIN_SOURCE_DIR) / "tests/fixtures/pdf";
}

// A Romanian letter must advance the pen by its own width (units per 1000 of
// the size), or the next letter is drawn over it. The embedded font has
// Helvetica's widths, which the layouts were measured in; the writer rounds its
// widths down to whole units, hence one unit of leeway.
TEST(PageToolkit, RomanianLettersHaveTheirFontWidths) {
  Document doc("Probă");
  struct Case {
    std::string letter;
    int regular, bold;
  };
  const std::vector<Case> cases = {{"ă", 556, 556}, {"â", 556, 556}, {"î", 278, 278}, {"ș", 500, 556},
                                   {"ț", 278, 333}, {"Ă", 667, 722}, {"Â", 667, 722}, {"Î", 278, 278},
                                   {"Ș", 667, 667}, {"Ț", 611, 611}, {"ţ", 278, 333}, {"Ţ", 611, 611},
                                   {"t", 278, 333}, {"T", 611, 611}};
  const double mm_per_unit_at_10pt = 10.0 / 1000 * 25.4 / 72;
  for (const auto& c : cases) {
    EXPECT_NEAR(doc.text_width_mm(c.letter, R, 10), c.regular * mm_per_unit_at_10pt, 1.01 * mm_per_unit_at_10pt) << c.letter;
    EXPECT_NEAR(doc.text_width_mm(c.letter, B, 10), c.bold * mm_per_unit_at_10pt, 1.01 * mm_per_unit_at_10pt) << c.letter << " bold";
  }
}

// Every Romanian letter is drawn as itself; what the font lacks is drawn as
// "?", a line break as a space.
TEST(PageToolkit, DrawsWhatTheFontHolds) {
  HPDF_Doc doc = HPDF_New(nullptr, nullptr);
  ASSERT_NE(doc, nullptr);
  const auto loaded = fonts::Fonts::load(doc);
  for (const auto* face : {&loaded.regular, &loaded.bold}) {
    EXPECT_EQ(fonts::drawable(face->handle, "Țară • ș ȘȚ ăâîĂÂÎ „€”\n"), "Țară • ș ȘȚ ăâîĂÂÎ „€” ");
    EXPECT_EQ(fonts::drawable(face->handle, "漢😀"), "??");
  }
  HPDF_Free(doc);
  EXPECT_EQ(fonts::to_metadata_encoding("Chitanță ș\t漢"), "Chitan\xFE\xE3 \xBA ?");
}

TEST(PageToolkit, UpperCasesRomanianText) {
  EXPECT_EQ(utils::to_upper("Cluj"), "CLUJ");
  EXPECT_EQ(utils::to_upper("Brașov-Argeș, țară îmbrăcată"), "BRAȘOV-ARGEȘ, ȚARĂ ÎMBRĂCATĂ");
  EXPECT_EQ(utils::to_upper("şţ éß"), "ŞŢ ÉSS");
}

TEST(PageToolkit, DamagedImagesAreRefusedWithoutCrashing) {
  const auto root = kFixtures;
  EXPECT_TRUE(load_cached_image((kFixtures / "stamp.png").string(), root));
  EXPECT_FALSE(load_cached_image((kFixtures / "truncated.png").string(), root));
  EXPECT_FALSE(load_cached_image((kFixtures / "not_an_image.png").string(), root));
  EXPECT_FALSE(load_cached_image((kFixtures / "missing.png").string(), root));
  EXPECT_FALSE(load_cached_image(std::string("tests/fixtures/pdf/stamp.png"), root));  // not absolute
  EXPECT_FALSE(load_cached_image((kFixtures / "stamp.png").string(), kFixtures / "elsewhere"));
  EXPECT_FALSE(load_cached_image(std::nullopt, root));

  // A PNG cut anywhere before its closing chunk is refused.
  std::ifstream in(kFixtures / "stamp.png", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t n = 0; n + 12 < bytes.size(); n += 7)
    EXPECT_FALSE(decode_png(std::span(bytes.data(), n))) << n;
  auto whole = decode_png(bytes);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->width, 240u);
  EXPECT_EQ(whole->alpha.size(), 240u * 240u);
}

TEST(PageToolkit, FlowMovesABlockThatWouldLeaveThePage) {
  Document doc("Probă");
  Flow flow(doc, 15);
  EXPECT_FALSE(flow.keep(100, 20));
  EXPECT_EQ(doc.page_count(), 1);
  EXPECT_TRUE(flow.keep(40, 10));
  EXPECT_EQ(doc.page_count(), 2);
  EXPECT_DOUBLE_EQ(doc.offset(), 277 - 40);  // the block's top lands at the top of the new page
  EXPECT_FALSE(flow.keep(40, 10));
  auto bytes = doc.save();
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "%PDF-1.3");
}

// Commands run side by side on the worker pool; forms share no drawing state.
TEST(PageToolkit, FormsDrawnInParallelThreads) {
  std::vector<std::thread> threads;
  std::atomic<int> drawn{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        Document doc("Chitanță");
        doc.centred("Școala de Șoferi Țara Bârsei", B, 18, 270);
        if (doc.save().size() > 100) ++drawn;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(drawn.load(), 20);
}

// A value is fitted to its room: as it is when it fits, a little smaller when
// it is a little too wide, otherwise wrapped into lines that each fit, every
// letter kept in order (a word wider than the room cut between two letters,
// never inside one): at its size in two lines, at 70 % of it (never
// under 7 pt) with lines set closer in proportion when it needs more.
TEST(PageToolkit, FitsAValueToItsRoom) {
  Document doc("Probă");
  const std::string name = "Maria-Magdalena Ștefănița-Ioana Dumitrescu-Brâncoveanu-Țepeș";
  const double width = doc.text_width_mm(name, R, 10);
  auto joined = [](const FittedText& fitted) {
    std::string all;
    for (const auto& line : fitted.lines) all += line;
    return all;
  };
  auto without_spaces = [](std::string text) {
    std::erase(text, ' ');
    return text;
  };

  const FittedText as_is = doc.fit(name, R, 10, width + 1);
  EXPECT_EQ(as_is.lines, std::vector<std::string>{name});
  EXPECT_DOUBLE_EQ(as_is.size_pt, 10);
  EXPECT_DOUBLE_EQ(as_is.extra_mm(4), 0);

  const FittedText smaller = doc.fit(name, R, 10, width * 0.9);
  EXPECT_EQ(smaller.lines, std::vector<std::string>{name});
  EXPECT_NEAR(smaller.size_pt, 9, 1e-9);

  struct Room {
    double mm;
    double size_pt;  // the size the lines are drawn at
  };
  for (const Room room : {Room{width * 0.8, 10}, Room{width * 0.55, 10}, Room{width * 0.3, 7}, Room{30.0, 7}}) {
    const FittedText wrapped = doc.fit(name, R, 10, room.mm);
    EXPECT_DOUBLE_EQ(wrapped.size_pt, room.size_pt) << room.mm;
    EXPECT_GT(wrapped.lines.size(), 1u) << room.mm;
    for (const auto& line : wrapped.lines) EXPECT_LE(doc.text_width_mm(line, R, room.size_pt), room.mm) << line;
    EXPECT_EQ(without_spaces(joined(wrapped)), without_spaces(name)) << room.mm;
    EXPECT_DOUBLE_EQ(wrapped.extra_mm(4), 4.0 * room.size_pt / 10 * (wrapped.lines.size() - 1)) << room.mm;
  }
  // A value at the form's limits drawn small never goes under the floor.
  EXPECT_DOUBLE_EQ(doc.fit(name + " " + name + " " + name, R, 8, 40).size_pt, kMinTextPt);

  const std::string word = "Țăranu-Ștefănescu-Brâncoveanu";
  const FittedText cut = doc.fit(word, R, 10, doc.text_width_mm(word, R, 10) / 3);
  EXPECT_GE(cut.lines.size(), 3u);
  EXPECT_EQ(joined(cut), word);
  for (const auto& line : cut.lines) EXPECT_TRUE(utils::is_valid_utf8(line)) << line;
}
