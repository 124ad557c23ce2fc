#pragma once
// Password hashing with bcrypt (libcrypt's "$2b$").
#include <string>

namespace gateway::password {

std::string hash(const std::string& password);
bool matches(const std::string& password, const std::string& stored_hash);

}  // namespace gateway::password
