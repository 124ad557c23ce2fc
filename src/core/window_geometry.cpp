/*
 * Computes the window's rectangle and converts it to and from its stored JSON text. from_text
 * checks form and range but knows no monitor, so its result still has to pass through fit, which
 * places it in the current work area. No state is kept apart from the record schema, built once.
 */
#include "core/window_geometry.hpp"

#include <algorithm>
#include <cstdint>

#include "core/json.hpp"
#include "core/json_reader.hpp"

namespace sarvelin::window_geometry {
namespace {

// X11 coordinates and sizes are 16-bit; anything beyond is not a real desktop.
constexpr std::int64_t kCoordinateLimit = 32767;

// A flat mirror of the JSON object, whereas Geometry nests its rectangle. The field names here
// must match the keys to_text writes, or saved files would no longer be read back.
struct Stored {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool maximized = false;
  static const json_reader::RecordSchema<Stored>& schema() {
    static const auto s = json_reader::RecordSchema<Stored>("WindowGeometry")
                              .field("x", &Stored::x)
                              .field("y", &Stored::y)
                              .field("width", &Stored::width)
                              .field("height", &Stored::height)
                              .field("maximized", &Stored::maximized);
    return s;
  }
};

// `value` within [low, high]; `low` wins when the range is empty.
int clamp_to(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// One side: the length within the room (and at least the smallest length the room allows), and
// the start moved so that the whole length lies inside the room.
void fit_side(int& start, int& length, int room_start, int room_length, int smallest) {
  // The length must be settled first because the limit for the start depends on it. In a room from
  // 0 to 1920, start 1800 with length 1280 keeps its length and moves to 640.
  length = clamp_to(length, std::min(smallest, room_length), room_length);
  start = clamp_to(start, room_start, room_start + room_length - length);
}

}  // namespace

Geometry fit(const Rect& work_area, const std::optional<Geometry>& stored, const SizeRules& rules) {
  // Guards the clamping below, which needs a room of positive length.
  if (work_area.width <= 0 || work_area.height <= 0)
    return {{work_area.x, work_area.y, rules.preferred_width, rules.preferred_height}, false};
  if (!stored) {
    Rect r;
    // The margins count on both sides; at least one pixel remains on a tiny monitor. A 1920 x 1080
    // area leaves 1872 x 952, so the default 1280 x 800 fits and lands at 320, 140.
    const int room_width = std::max(1, work_area.width - 2 * kMarginX);
    const int room_height = std::max(1, work_area.height - 2 * kMarginY);
    r.width = clamp_to(rules.preferred_width, std::min(rules.min_width, room_width), room_width);
    r.height = clamp_to(rules.preferred_height, std::min(rules.min_height, room_height), room_height);
    r.x = work_area.x + (work_area.width - r.width) / 2;
    r.y = work_area.y + (work_area.height - r.height) / 2;
    return {r, false};
  }
  Geometry g = *stored;
  // A restored window may use the whole work area: the margins apply to a first window only.
  fit_side(g.normal.x, g.normal.width, work_area.x, work_area.width, rules.min_width);
  fit_side(g.normal.y, g.normal.height, work_area.y, work_area.height, rules.min_height);
  return g;
}

std::string to_text(const Geometry& geometry) {
  Json j;
  j["x"] = geometry.normal.x;
  j["y"] = geometry.normal.y;
  j["width"] = geometry.normal.width;
  j["height"] = geometry.normal.height;
  j["maximized"] = geometry.maximized;
  return j.dump() + "\n";
}

std::optional<Geometry> from_text(std::string_view text) {
  // Bounds the parsing work before any of it is done.
  if (text.size() > 4096) return std::nullopt;
  // The last argument turns exceptions off, so broken JSON comes back as a discarded value.
  const Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  Stored s;
  try {
    s = json_reader::read<Stored>(j);
  } catch (const json_reader::ReadError&) {
    return std::nullopt;
  }
  // Position may be negative, size may not, and both stay within 16 bits so that later sums cannot
  // overflow an int.
  const auto in_range = [](std::int64_t v) { return v >= -kCoordinateLimit && v <= kCoordinateLimit; };
  if (!in_range(s.x) || !in_range(s.y) || s.width <= 0 || s.height <= 0 || s.width > kCoordinateLimit ||
      s.height > kCoordinateLimit)
    return std::nullopt;
  return Geometry{{s.x, s.y, s.width, s.height}, s.maximized};
}

}  // namespace sarvelin::window_geometry
