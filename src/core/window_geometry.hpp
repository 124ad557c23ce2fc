// Where the main window goes and how large it is: the first window fits the monitor's work area,
// a later start restores the size, position and maximised state the user left, and nothing is
// ever restored larger than the monitor it lands on or away from it. Pure rules; the shell reads
// the monitor and applies the answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sarvelin::window_geometry {

// A rectangle in screen pixels (the desktop's coordinates: a second monitor may start at a
// negative x).
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// What is remembered between starts: the window's last normal (not maximised) rectangle and
// whether it was maximised.
struct Geometry {
  Rect normal;
  bool maximized = false;
  bool operator==(const Geometry&) const = default;
};

// The window's preferred and smallest sizes (the smallest one gives way to a smaller monitor).
struct SizeRules {
  int preferred_width = 1280;
  int preferred_height = 800;
  int min_width = 1024;
  int min_height = 700;
};

// Room left free around a first window inside the work area, for the title bar and frame a
// window manager adds outside the window's own size.
inline constexpr int kMarginX = 24;
inline constexpr int kMarginY = 64;

// The window for a monitor whose work area (the monitor less panels and docks) is `work_area`:
// without `stored`, the preferred size within the work area less the margins, centred in it;
// with `stored`, that rectangle, shrunk to the work area when larger and moved inside it when
// any part lies outside, keeping the maximised state. A work area without size gives the
// preferred size at its origin.
Geometry fit(const Rect& work_area, const std::optional<Geometry>& stored, const SizeRules& rules = {});

// The stored form: a small JSON object {"x","y","width","height","maximized"}.
std::string to_text(const Geometry& geometry);

// Reads the stored form, which is untrusted (a damaged, hand-edited or foreign file): nothing
// for anything that is not exactly that object with whole numbers in the desktop's range and
// positive sizes.
std::optional<Geometry> from_text(std::string_view text);

}  // namespace sarvelin::window_geometry
