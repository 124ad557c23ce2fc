#pragma once
// Whether a text is a UUID in its canonical 8-4-4-4-12 hexadecimal form.
#include <cctype>
#include <cstddef>
#include <string_view>

namespace gateway {

inline bool is_uuid(std::string_view s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

}  // namespace gateway
