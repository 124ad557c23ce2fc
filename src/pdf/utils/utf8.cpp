#include "pdf/utils/utf8.hpp"

namespace sarvelin::pdf::utils {

std::string to_upper(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = next_code_point(text, pos);
    if (cp >= U'a' && cp <= U'z') {
      cp -= 0x20;
    } else if (cp == 0xDF) {
      out += "SS";
      continue;
    } else if ((cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)) {
      cp -= 0x20;
    } else if (cp == 0xFF) {
      cp = 0x178;
    } else if (cp >= 0x100 && cp <= 0x17F && cp != 0x131 && cp != 0x138 && cp != 0x149 && cp != 0x17F) {
      // Latin Extended-A pairs capitals and small letters side by side; the
      // pairs shift by one between U+0139 and U+0148 and from U+0179 on.
      const bool odd_small = (cp >= 0x139 && cp <= 0x148) || cp >= 0x179;
      if (odd_small ? (cp % 2 == 0) : (cp % 2 == 1)) --cp;
    } else if (cp >= 0x218 && cp <= 0x21B && cp % 2 == 1) {
      --cp;  // ș, ț
    }
    append_utf8(out, cp);
  }
  return out;
}

}  // namespace sarvelin::pdf::utils
