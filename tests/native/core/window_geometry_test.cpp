/*
 * Checks that fit turns a work area and an optional stored geometry into a rectangle on that work
 * area, and that the text form of a geometry survives a round trip and refuses damage. The first
 * test sends each row of one table through fit, compares the whole result, then tests the bounds
 * separately. The second passes geometries through to_text and back through from_text, and the
 * third gives from_text broken variants of the same JSON object. The tests share constants only,
 * so they may run in any order.
 */
#include "core/window_geometry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace sarvelin::window_geometry;

namespace {

// An empty stored means that no earlier geometry is known, which is a different path through fit
// from a stored one: only then do the preferred size and the margins apply on a work area that has
// a size.
struct FitCase {
  const char* what;
  Rect work_area;
  std::optional<Geometry> stored;
  Geometry expected;
};

// Work areas as desktops report them: a laptop's 1366 x 768 less a 32-pixel top panel, the
// smallest supported screen, a large monitor, a second monitor left of the first.
const Rect kLaptop{0, 32, 1366, 736};
// As large as the 1024 x 700 minimum for stored windows. A first window still leaves 24 pixels at
// each side and 64 above and below, so it gets 976 x 572.
const Rect kSmall{0, 0, 1024, 700};
const Rect kLarge{0, 0, 2560, 1400};
const Rect kLeftMonitor{-1920, 0, 1920, 1050};

// On the laptop a first window is 736 - 2 * 64 = 608 high and starts at y = 32 + 64 = 96, with x =
// (1366 - 1280) / 2 = 43. A stored window is sized first and moved second: 1100 x 720 at 900,500
// already fits in size, so its corner moves back to 1366 - 1100 = 266 and 768 - 720 = 48.
const FitCase kFitCases[] = {
    {"a first window on a large monitor has the preferred size, centred", kLarge, std::nullopt,
     {{640, 300, 1280, 800}, false}},
    {"a first window on a laptop keeps the margins of the work area", kLaptop, std::nullopt,
     {{43, 96, 1280, 608}, false}},
    {"a first window on the smallest screen is smaller than the usual minimum", kSmall, std::nullopt,
     {{24, 64, 976, 572}, false}},
    {"a first window on a monitor left of the primary one lies on it", kLeftMonitor, std::nullopt,
     {{-1600, 125, 1280, 800}, false}},
    {"a stored window that fits comes back as it was", kLarge, Geometry{{100, 50, 1500, 900}, false},
     {{100, 50, 1500, 900}, false}},
    {"a stored maximised window stays maximised with its normal rectangle", kLarge,
     Geometry{{10, 20, 1300, 820}, true}, {{10, 20, 1300, 820}, true}},
    {"a stored window larger than the monitor is shrunk to the work area", kLaptop,
     Geometry{{0, 0, 2400, 1300}, false}, {{0, 32, 1366, 736}, false}},
    {"a stored maximised window from a larger monitor is shrunk and stays maximised", kSmall,
     Geometry{{200, 100, 1800, 1000}, true}, {{0, 0, 1024, 700}, true}},
    {"a stored window reaching past the right and bottom edges is moved inside", kLaptop,
     Geometry{{900, 500, 1100, 720}, false}, {{266, 48, 1100, 720}, false}},
    {"a stored window wholly off-screen (a monitor since removed) comes back onto this one", kLaptop,
     Geometry{{3000, 2000, 1200, 700}, false}, {{166, 68, 1200, 700}, false}},
    {"a stored window above and left of the work area is moved into it", kLaptop,
     Geometry{{-500, -300, 1100, 700}, false}, {{0, 32, 1100, 700}, false}},
    {"a stored window smaller than the minimum grows to it", kLarge, Geometry{{100, 100, 300, 200}, false},
     {{100, 100, 1024, 700}, false}},
    {"the minimum gives way to a work area smaller than it", Rect{0, 0, 800, 600},
     Geometry{{0, 0, 300, 200}, false}, {{0, 0, 800, 600}, false}},
    {"a work area without size leaves the preferred size", Rect{0, 0, 0, 0}, Geometry{{5, 5, 2000, 2000}, true},
     {{0, 0, 1280, 800}, false}},
};

TEST(WindowGeometry, FitsTheWorkArea) {
  for (const auto& c : kFitCases) {
    SCOPED_TRACE(c.what);
    const Geometry g = fit(c.work_area, c.stored);
    // The numbers are written out so that a failing row shows the rectangle it got.
    EXPECT_EQ(g, c.expected) << g.normal.x << "," << g.normal.y << " " << g.normal.width << "x" << g.normal.height
                             << (g.maximized ? " maximised" : "");
    // Whatever came in, the answer lies within a work area that has a size.
    if (c.work_area.width > 0) {
      EXPECT_GE(g.normal.x, c.work_area.x);
      EXPECT_GE(g.normal.y, c.work_area.y);
      EXPECT_LE(g.normal.x + g.normal.width, c.work_area.x + c.work_area.width);
      EXPECT_LE(g.normal.y + g.normal.height, c.work_area.y + c.work_area.height);
    }
  }
}

TEST(WindowGeometry, StoredFormReadsBackWhatWasWritten) {
  // The pair covers a negative x, as on a monitor left of the first, and both values of the
  // maximised flag.
  for (const Geometry g : {Geometry{{-1920, 0, 1280, 800}, false}, Geometry{{10, 20, 1024, 700}, true}}) {
    const auto back = from_text(to_text(g));
    // Must stop the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(back.has_value()) << to_text(g);
    EXPECT_EQ(*back, g);
  }
}

TEST(WindowGeometry, DamagedOrForeignStoredFormIsIgnored) {
  // Most entries spoil one thing in an otherwise complete object: a key left out, a number given
  // as text, a fraction, a flag given as 1, a size of zero or below, or a number out of range.
  const char* const kRefused[] = {
      "",
      "\x89PNG\r\n",
      "{\"x\":10,\"y\":20,\"width\":1200,\"height\":700",  // cut off
      "[10,20,1200,700,false]",
      "{\"x\":10,\"y\":20,\"width\":1200,\"maximized\":false}",
      "{\"x\":\"10\",\"y\":20,\"width\":1200,\"height\":700,\"maximized\":false}",
      "{\"x\":10.5,\"y\":20,\"width\":1200,\"height\":700,\"maximized\":false}",
      "{\"x\":10,\"y\":20,\"width\":1200,\"height\":700,\"maximized\":1}",
      "{\"x\":10,\"y\":20,\"width\":0,\"height\":700,\"maximized\":false}",
      "{\"x\":10,\"y\":20,\"width\":1200,\"height\":-700,\"maximized\":false}",
      "{\"x\":10,\"y\":20,\"width\":99999,\"height\":700,\"maximized\":false}",
      "{\"x\":-99999,\"y\":20,\"width\":1200,\"height\":700,\"maximized\":false}",
      "{\"x\":10,\"y\":9223372036854775807,\"width\":1200,\"height\":700,\"maximized\":false}",
      "{\"x\":10,\"y\":20,\"width\":1e400,\"height\":700,\"maximized\":false}",
      "null",
  };
  for (const char* text : kRefused) EXPECT_FALSE(from_text(text).has_value()) << text;
  EXPECT_FALSE(from_text(std::string(5000, ' ') + "{}").has_value());
  // Keys in another order and surrounding white space are still the stored form.
  EXPECT_EQ(from_text(" {\"maximized\":true,\"height\":700,\"width\":1100,\"y\":-5,\"x\":3}\n"),
            (Geometry{{3, -5, 1100, 700}, true}));
}

}  // namespace
