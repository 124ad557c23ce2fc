// minisign signatures (Ed25519): the public key and signature formats, and
// the check of a signed file, in its prehashed ("ED", BLAKE2b-512) and legacy
// ("Ed") forms. The trusted comment's own signature is checked too.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sarvelin::updater::minisign {

// A key or signature that cannot be read, or a signature that does not hold;
// what() is the cause as the user reads it.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The setting form: the whole public-key file in base64. Its key line alone
// ("RWQ...") is read as well.
PublicKey read_public_key(std::string_view setting);

// The text of a .minisig file, or that text in base64 (as release feeds carry it).
Signature read_signature(std::string_view text);

// Throws Error unless `signature` was made over `data` by `key`.
void verify(const PublicKey& key, const Signature& signature, std::string_view data);

// Upper-case hexadecimal key id as minisign prints it (little-endian order).
std::string key_id_text(const std::array<std::uint8_t, 8>& key_id);

}  // namespace sarvelin::updater::minisign
