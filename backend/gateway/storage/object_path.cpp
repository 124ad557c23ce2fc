/*
 * Checks bucket and object names by their text alone, and takes the leading UUID folder from an
 * object name.
 */
#include "storage/object_path.hpp"

#include <regex>

#include "core/uuid.hpp"

namespace gateway::storage {

bool is_valid_object_name(const std::string& name) {
  if (name.empty() || name.size() > 1024 || name.front() == '/' || name.back() == '/') return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    const auto slash = name.find('/', start);
    const std::string segment = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // With a signed char, UTF-8 bytes from 0x80 up would be negative and fail the < 0x20 test.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  return true;
}

bool is_valid_bucket_name(const std::string& name) {
  static const std::regex pattern("^[a-z0-9][a-z0-9_.-]{0,62}$");
  return std::regex_match(name, pattern);
}

std::optional<std::string> school_folder(const std::string& name) {
  const std::string first = name.substr(0, name.find('/'));
  // Equal sizes mean the name has no '/', so a bare UUID is an object and not a folder.
  if (first.size() == name.size() || !is_uuid(first)) return std::nullopt;
  return first;
}

}  // namespace gateway::storage
