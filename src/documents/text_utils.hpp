// Small text and name helpers the document commands share.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/utf8.hpp"
#include "core/uuid.hpp"

namespace sarvelin::documents {

// The path with malformed UTF-8 replaced by U+FFFD, so it can go into a JSON answer.
std::string path_text(const std::filesystem::path& path);

// One plain folder or file name: not empty, not "." or "..", no "/", "\" or NUL.
bool is_plain_name(std::string_view name);

// The longest output file name written, in bytes: a file is written beside its
// target under a temporary name ("." + name + "." + UUID + ".part", 43 bytes
// more), and both must stay within the file system's 255 bytes.
inline constexpr std::size_t kLongestOutputName = 180;
// Bytes kept from the end of a shortened name (its extension aside): the
// document kind, the date and the random part of a generated name.
inline constexpr std::size_t kKeptNameEnd = 60;

// `stem` + `extension` when it fits in `limit` bytes; otherwise the start of
// the stem, "_" and its last `kept_end` bytes, then the extension (the start
// alone when `kept_end` is 0), never splitting a UTF-8 character. Every file
// name the program shortens goes through here.
std::string fit_name(std::string_view stem, std::string_view extension, std::size_t limit, std::size_t kept_end);

// The name itself when it fits kLongestOutputName; otherwise its start, "_"
// and its last kKeptNameEnd bytes before the extension, then the extension
// (the text from the last "."), never splitting a UTF-8 character.
std::string fit_file_name(std::string_view name);

}  // namespace sarvelin::documents
