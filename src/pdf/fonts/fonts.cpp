#include "pdf/fonts/fonts.hpp"

#include <mutex>
#include <unordered_map>

#include "pdf/form_error.hpp"
#include "pdf/utils/utf8.hpp"

namespace sarvelin::pdf::fonts {
namespace {

struct Placement {
  std::size_t encoding;
  unsigned char byte;
};

// Which encoding and byte draws each character. Built once from the writer's
// own encoding tables.
class CharacterMap {
 public:
  CharacterMap() {
    HPDF_Doc doc = HPDF_New(nullptr, nullptr);
    for (std::size_t e = 0; e < kEncodings.size(); ++e) {
      HPDF_Encoder encoder = doc != nullptr ? HPDF_GetEncoder(doc, kEncodings[e]) : nullptr;
      if (encoder == nullptr) continue;
      for (unsigned b = 0x20; b <= 0xFF; ++b) {
        const char32_t cp = HPDF_Encoder_GetUnicode(encoder, static_cast<HPDF_UINT16>(b));
        if (cp == 0 || b == 0x7F) continue;
        map_.try_emplace(cp, Placement{e, static_cast<unsigned char>(b)});
      }
    }
    if (doc != nullptr) HPDF_Free(doc);
    // The first encoding carries ț and Ț with the width of another letter, so
    // they come from the second, whose bytes name the same comma-below glyphs
    // with their true widths.
    map_[U'\u021A'] = Placement{1, 0xDE};
    map_[U'\u021B'] = Placement{1, 0xFE};
  }

  Placement find(char32_t cp) const {
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return {0, ' '};
    auto it = map_.find(cp);
    return it == map_.end() ? Placement{0, '?'} : it->second;
  }

 private:
  std::unordered_map<char32_t, Placement> map_;
};

const CharacterMap& character_map() {
  static const CharacterMap map;
  return map;
}

Face load_face(HPDF_Doc doc, const char* name, const char* what) {
  Face face;
  for (std::size_t e = 0; e < kEncodings.size(); ++e) {
    face.handles[e] = HPDF_GetFont(doc, name, kEncodings[e]);
    if (face.handles[e] == nullptr) throw FormError(std::string("Failed to load ") + what + " font: " + writer_cause(doc));
  }
  return face;
}

}  // namespace

std::vector<Run> encode_runs(std::string_view utf8) {
  const auto& map = character_map();
  std::vector<Run> runs;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const Placement p = map.find(utils::next_code_point(utf8, pos));
    if (runs.empty() || runs.back().encoding != p.encoding) runs.push_back(Run{p.encoding, {}});
    runs.back().bytes.push_back(static_cast<char>(p.byte));
  }
  return runs;
}

std::string to_metadata_encoding(std::string_view utf8) {
  std::string out;
  for (const auto& run : encode_runs(utf8)) {
    if (run.encoding == 0) {
      out += run.bytes;
      continue;
    }
    // Letters that the metadata encoding also holds keep their own byte.
    for (char c : run.bytes) {
      const auto b = static_cast<unsigned char>(c);
      out.push_back(run.encoding == 1 && (b == 0xDE || b == 0xFE) ? c : '?');
    }
  }
  return out;
}

double Face::width_points(std::string_view utf8, double size) const {
  double units = 0;
  for (const auto& run : encode_runs(utf8)) {
    const HPDF_TextWidth w = HPDF_Font_TextWidth(handles[run.encoding], reinterpret_cast<const HPDF_BYTE*>(run.bytes.data()),
                                                 static_cast<HPDF_UINT>(run.bytes.size()));
    units += w.width;
  }
  return units * size / 1000.0;
}

Fonts Fonts::load(HPDF_Doc doc) {
  Fonts fonts;
  fonts.regular = load_face(doc, "Helvetica", "regular");
  fonts.bold = load_face(doc, "Helvetica-Bold", "bold");
  return fonts;
}

}  // namespace sarvelin::pdf::fonts
