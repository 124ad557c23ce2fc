// Small UTF-8 helpers for the forms' text.
#pragma once

#include <string>
#include <string_view>

namespace sarvelin::pdf::utils {

// Decodes the character at `pos` and moves past it; a malformed byte gives
// U+FFFD and moves one byte on.
char32_t next_code_point(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t cp);

// True when every byte belongs to a well-formed UTF-8 character.
bool is_valid_utf8(std::string_view text);

// Upper case for the Latin letters a form meets (ASCII, Latin-1, Latin
// Extended-A and the Romanian comma-below letters); others stay as they are.
std::string to_upper(std::string_view text);

}  // namespace sarvelin::pdf::utils
