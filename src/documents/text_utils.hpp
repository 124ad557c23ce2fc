// Small text and name helpers the document commands share.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sarvelin::documents {

bool is_valid_utf8(std::string_view text);

// Invalid UTF-8 sequences replaced by U+FFFD, so a path can go into a JSON answer.
std::string lossy_utf8(std::string_view text);
std::string path_text(const std::filesystem::path& path);

// A random UUID version 4, hyphenated, lower case.
std::string uuid_v4();

// One plain folder or file name: not empty, not "." or "..", no "/" or "\".
bool is_plain_name(std::string_view name);

}  // namespace sarvelin::documents
