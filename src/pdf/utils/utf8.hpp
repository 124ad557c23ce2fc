// Small UTF-8 helpers for the forms' text.
#pragma once

#include <string>
#include <string_view>

#include "core/utf8.hpp"

namespace sarvelin::pdf::utils {

using sarvelin::append_utf8;
using sarvelin::is_valid_utf8;
using sarvelin::next_code_point;

// Upper case for the Latin letters a form meets (ASCII, Latin-1, Latin
// Extended-A and the Romanian comma-below letters); others stay as they are.
std::string to_upper(std::string_view text);

}  // namespace sarvelin::pdf::utils
