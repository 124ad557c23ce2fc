// UTF-8 for the whole native side: checking, decoding one character at a
// time, and repairing text (paths, child-process output) for JSON answers.
#pragma once

#include <string>
#include <string_view>

namespace sarvelin {

// True when every byte belongs to a well-formed UTF-8 character (no overlong
// forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Decodes the character at `pos` and moves past it; a malformed byte gives
// U+FFFD and moves one byte on.
char32_t next_code_point(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t cp);

// The text with every malformed byte replaced by U+FFFD.
std::string lossy_utf8(std::string_view text);

}  // namespace sarvelin
