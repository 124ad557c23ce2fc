#pragma once
// Object names inside a bucket: relative, no empty, "." or ".." segment, no
// backslash or control character. Anything else is refused before it reaches SQL.
#include <optional>
#include <string>

namespace gateway::storage {

bool is_valid_object_name(const std::string& name);
bool is_valid_bucket_name(const std::string& name);
// The first folder of a name when it is a UUID (the school's folder).
std::optional<std::string> school_folder(const std::string& name);

}  // namespace gateway::storage
