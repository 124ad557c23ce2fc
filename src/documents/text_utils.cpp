#include "documents/text_utils.hpp"

namespace sarvelin::documents {

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

namespace {

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first `bytes` bytes of `text`, shortened to a character boundary.
std::string_view head_of(std::string_view text, std::size_t bytes) {
  if (bytes >= text.size()) return text;
  while (bytes > 0 && is_continuation_byte(text[bytes])) --bytes;
  return text.substr(0, bytes);
}

// The last `bytes` bytes of `text`, shortened to a character boundary.
std::string_view tail_of(std::string_view text, std::size_t bytes) {
  if (bytes >= text.size()) return text;
  std::size_t start = text.size() - bytes;
  while (start < text.size() && is_continuation_byte(text[start])) ++start;
  return text.substr(start);
}

}  // namespace

std::string fit_name(std::string_view stem, std::string_view extension, std::size_t limit, std::size_t kept_end) {
  if (stem.size() + extension.size() <= limit) return std::string(stem) + std::string(extension);
  const std::string_view end = tail_of(stem, kept_end);
  const std::size_t joiner = end.empty() ? 0 : 1;
  const std::size_t used = extension.size() + end.size() + joiner;
  std::string out(head_of(stem, limit > used ? limit - used : 0));
  if (joiner) out += '_';
  out += end;
  out += extension;
  return out;
}

std::string fit_file_name(std::string_view name) {
  const auto dot = name.rfind('.');
  // An extension is short; a "." far from the end is part of the name.
  const bool has_extension = dot != std::string_view::npos && dot > 0 && name.size() - dot <= 10;
  const std::string_view extension = has_extension ? name.substr(dot) : std::string_view();
  const std::string_view stem = has_extension ? name.substr(0, dot) : name;
  return fit_name(stem, extension, kLongestOutputName, kKeptNameEnd);
}

}  // namespace sarvelin::documents
