// The two fonts of every form, regular and bold: Liberation Sans, which has
// Helvetica's widths (the forms' layouts are measured in them) and every
// Romanian letter, ș and ț with the comma below included. Both are embedded
// (only the glyphs a form draws) and written in UTF-8, so the letters print as
// themselves on any reader and read back as their own characters. The font is
// under the SIL Open Font License, which allows embedding.
#pragma once

#include <hpdf.h>

#include <string>
#include <string_view>

namespace sarvelin::pdf::fonts {

enum class Style { Regular, Bold };

// The font files; set at build time to where the system keeps them.
std::string regular_font_file();
std::string bold_font_file();

// The text as the forms draw it, in UTF-8: control characters become spaces,
// characters the font does not hold become "?".
std::string drawable(HPDF_Font font, std::string_view utf8);

// The text for the document's metadata, in the writer's metadata encoding
// (ISO 8859-16, which holds every Romanian letter); anything else becomes "?".
std::string to_metadata_encoding(std::string_view utf8);
inline constexpr const char* kMetadataEncoding = "ISO8859-16";

// One typeface of the document.
struct Face {
  HPDF_Font handle = nullptr;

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
