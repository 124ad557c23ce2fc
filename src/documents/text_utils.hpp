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

}  // namespace sarvelin::documents
