// The two standard fonts of every form, Helvetica and Helvetica-Bold, nothing
// embedded. A standard font reaches only 256 characters per encoding, and no
// single encoding of the PDF writer holds every Romanian letter with its right
// width, so each font is loaded in three encodings and a text is drawn as runs,
// each run in the encoding that holds its letters.
#pragma once

#include <hpdf.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sarvelin::pdf::fonts {

enum class Style { Regular, Bold };

// Encodings in order of preference.
inline constexpr std::array<const char*, 3> kEncodings = {"ISO8859-16", "CP1250", "WinAnsiEncoding"};

// A piece of text that one font handle draws: its index in kEncodings and the
// bytes in that encoding.
struct Run {
  std::size_t encoding = 0;
  std::string bytes;
};

// Cuts UTF-8 text into runs. Characters that no encoding holds are drawn as
// "?", control characters as spaces.
std::vector<Run> encode_runs(std::string_view utf8);

// The text in the first encoding only (for the document's metadata).
std::string to_metadata_encoding(std::string_view utf8);

// One typeface in every encoding of kEncodings.
struct Face {
  std::array<HPDF_Font, kEncodings.size()> handles{};

  // Width of the text in points at `size` points.
  double width_points(std::string_view utf8, double size) const;
};

struct Fonts {
  Face regular;
  Face bold;

  const Face& face(Style style) const { return style == Style::Bold ? bold : regular; }

  // Adds both fonts to the document. Throws FormError "Failed to load regular
  // font: ..." or "Failed to load bold font: ..." with the writer's cause.
  static Fonts load(HPDF_Doc doc);
};

}  // namespace sarvelin::pdf::fonts
