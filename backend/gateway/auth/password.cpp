/*
 * Hashes and checks passwords through libcrypt's reentrant crypt_r, with a zeroed work area for
 * each call.
 */
#include "auth/password.hpp"

#include <crypt.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "auth/crypto.hpp"

namespace gateway::password {

namespace {
// The cost is a power of two: 10 means 1024 rounds.
constexpr unsigned long kCost = 10;
}

std::string hash(const std::string& password) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // With no random bytes passed in, libcrypt draws the salt from the system.
  if (!crypt_gensalt_rn("$2b$", kCost, nullptr, 0, setting, sizeof setting))
    throw std::runtime_error("bcrypt salt generation failed");
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* out = crypt_r(password.c_str(), setting, data.get());
  if (!out || out[0] == '*') throw std::runtime_error("bcrypt hashing failed");
  return out;
}

bool matches(const std::string& password, const std::string& stored_hash) {
  if (stored_hash.rfind("$2", 0) != 0) return false;
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  // The stored hash doubles as the setting, supplying its own salt and cost, so hashes made at
  // another cost still match.
  const char* out = crypt_r(password.c_str(), stored_hash.c_str(), data.get());
  return out && out[0] != '*' && crypto::equal_constant_time(out, stored_hash);
}

}  // namespace gateway::password
