/*
 * Loads the regular and bold faces into a libHaru document and prepares text for them. Page text
 * takes one route: drawable swaps what the font cannot show, and width_points measures that same
 * result, so widths agree with what is printed. Metadata takes another, through a table that turns
 * characters into single bytes. Each loaded face also gets a new ToUnicode map, which affects how
 * text is read back from the PDF and not how it looks.
 */
#include "pdf/fonts/fonts.hpp"

#include <hpdf_doc.h>
#include <hpdf_font.h>
#include <hpdf_objects.h>
#include <hpdf_fontdef.h>

#include <cstdio>
#include <unordered_map>

#include "pdf/form_error.hpp"
#include "pdf/utils/utf8.hpp"

#ifndef SARVELIN_FORM_FONT_DIR
// A build may define its own directory. It is joined to the file names as adjacent string
// literals, so it must be a literal itself and needs no slash at the end.
#define SARVELIN_FORM_FONT_DIR "/usr/share/fonts/truetype/liberation2"
#endif

namespace sarvelin::pdf::fonts {
namespace {

constexpr char32_t kReplacement = U'?';

// Whether the embedded font draws the character. The writer's UTF-8 text
// reaches only the basic multilingual plane.
bool holds(HPDF_Font font, char32_t cp) {
  // Checked before the cast below, which would cut U+1F600 down to U+F600 and look up another
  // character.
  if (cp > 0xFFFF) return false;
  const auto* attr = static_cast<const HPDF_FontAttr_Rec*>(font->attr);
  // Glyph 0 is the one a TrueType font uses for missing characters.
  return HPDF_TTFontDef_GetGlyphid(attr->fontdef, static_cast<HPDF_UINT16>(cp)) != 0;
}

// Covers tabs and line breaks, DEL, and the second control block from U+0080 to U+009F.
bool is_control(char32_t cp) { return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0); }

// Characters of the metadata encoding and their bytes, from the writer's own table.
class MetadataMap {
 public:
  // An encoder belongs to a document, so an empty one is made just to read the table and is freed
  // afterwards. If either cannot be had, the map stays empty and find answers "?" for everything
  // but control characters.
  MetadataMap() {
    HPDF_Doc doc = HPDF_New(nullptr, nullptr);
    HPDF_Encoder encoder = doc != nullptr ? HPDF_GetEncoder(doc, kMetadataEncoding) : nullptr;
    for (unsigned b = 0x20; encoder != nullptr && b <= 0xFF; ++b) {
      const char32_t cp = HPDF_Encoder_GetUnicode(encoder, static_cast<HPDF_UINT16>(b));
      // A code of 0 means the byte has no character. When two bytes share a character, the lower
      // one is kept.
      if (cp != 0 && b != 0x7F) map_.try_emplace(cp, static_cast<char>(b));
    }
    if (doc != nullptr) HPDF_Free(doc);
  }

  char find(char32_t cp) const {
    if (is_control(cp)) return ' ';
    auto it = map_.find(cp);
    return it == map_.end() ? '?' : it->second;
  }

 private:
  std::unordered_map<char32_t, char> map_;
};

// The map from the font's codes to characters that text readers use. The
// writer's own for a UTF-8 font is malformed (readers warn, and may read no
// text); its codes are the characters themselves, so the map is the identity,
// written as ranges that change only in their last byte (surrogates left out).
std::string identity_to_unicode_map() {
  std::string ranges;
  int count = 0;
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // Closes one section. Its row count has to stand before the rows, so they are collected in
  // `ranges` first.
  auto flush = [&] {
    if (count == 0) return;
    out += std::to_string(count) + " beginbfrange\n" + ranges + "endbfrange\n";
    ranges.clear();
    count = 0;
  };
  for (unsigned high = 0; high <= 0xFF; ++high) {
    if (high >= 0xD8 && high <= 0xDF) continue;
    char line[40];
    // For high = 0x02 the row is "<0200> <02FF> <0200>", which maps code 0219 to U+0219, the
    // letter ș.
    std::snprintf(line, sizeof line, "<%02X00> <%02XFF> <%02X00>\n", high, high, high);
    ranges += line;
    // A CMap section may hold at most 100 rows. The 248 rows left without the surrogates make
    // sections of 100, 100 and 48, the last written by the flush after the loop.
    if (++count == 100) flush();
  }
  flush();
  return out + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Adding under a key the font dictionary already has replaces the old entry. The new stream is
// registered in the document's xref, so the document owns and frees it, also when a later step
// fails.
void replace_to_unicode_map(HPDF_Doc doc, HPDF_Font font, const char* what) {
  static const std::string map = identity_to_unicode_map();
  HPDF_Dict stream = HPDF_DictStream_New(doc->mmgr, doc->xref);
  if (stream == nullptr) throw FormError(std::string("Failed to load ") + what + " font: " + writer_cause(doc));
  stream->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
  if (HPDF_Stream_WriteStr(stream->stream, map.c_str()) != HPDF_OK || HPDF_Dict_Add(font, "ToUnicode", stream) != HPDF_OK)
    throw FormError(std::string("Failed to load ") + what + " font: " + writer_cause(doc));
}

Face load_face(HPDF_Doc doc, const std::string& file, const char* what) {
  const char* name = HPDF_LoadTTFontFromFile(doc, file.c_str(), HPDF_TRUE);
  Face face;
  // The "UTF-8" encoding is known only after HPDF_UseUTFEncodings, which Fonts::load calls first.
  // A file that did not load leaves the handle null, so both failures meet in the check below.
  if (name != nullptr) face.handle = HPDF_GetFont(doc, name, "UTF-8");
  if (face.handle == nullptr) throw FormError(std::string("Failed to load ") + what + " font: " + writer_cause(doc));
  replace_to_unicode_map(doc, face.handle, what);
  return face;
}

}  // namespace

std::string regular_font_file() { return SARVELIN_FORM_FONT_DIR "/LiberationSans-Regular.ttf"; }
std::string bold_font_file() { return SARVELIN_FORM_FONT_DIR "/LiberationSans-Bold.ttf"; }

std::string drawable(HPDF_Font font, std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = utils::next_code_point(utf8, pos);
    // Tested before the font is asked, so a line break becomes a space and not "?".
    if (is_control(cp)) {
      out.push_back(' ');
    } else {
      utils::append_utf8(out, holds(font, cp) ? cp : kReplacement);
    }
  }
  return out;
}

// Gives one byte for each character read. The table is built on the first call and shared by later
// ones.
std::string to_metadata_encoding(std::string_view utf8) {
  static const MetadataMap map;
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) out.push_back(map.find(utils::next_code_point(utf8, pos)));
  return out;
}

double Face::width_points(std::string_view utf8, double size) const {
  const std::string text = drawable(handle, utf8);
  const HPDF_TextWidth w =
      HPDF_Font_TextWidth(handle, reinterpret_cast<const HPDF_BYTE*>(text.data()), static_cast<HPDF_UINT>(text.size()));
  // The writer measures in thousandths of the font size: 5000 units at 10 pt are 50 points.
  return w.width * size / 1000.0;
}

Fonts Fonts::load(HPDF_Doc doc) {
  HPDF_UseUTFEncodings(doc);
  Fonts fonts;
  fonts.regular = load_face(doc, regular_font_file(), "regular");
  fonts.bold = load_face(doc, bold_font_file(), "bold");
  return fonts;
}

}  // namespace sarvelin::pdf::fonts
