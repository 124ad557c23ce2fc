#pragma once

#include <string>

namespace sarvelin {

// A random UUID version 4, hyphenated, lower case (names of temporary files).
std::string uuid_v4();

}  // namespace sarvelin
