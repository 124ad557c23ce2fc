#pragma once
// Small cryptographic helpers over OpenSSL: base64url, HMAC-SHA256, SHA-256,
// random tokens, constant-time comparison.
#include <optional>
#include <string>
#include <string_view>

namespace gateway::crypto {

std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);
std::string hmac_sha256(std::string_view key, std::string_view message);
std::string sha256_hex(std::string_view bytes);
// `bytes` random bytes from the system generator, as lowercase hex.
std::string random_hex(std::size_t bytes);
bool equal_constant_time(std::string_view a, std::string_view b);
std::string to_hex(std::string_view bytes);
// Lowercase or uppercase hex to bytes; nullopt when it is not hex.
std::optional<std::string> from_hex(std::string_view hex);

}  // namespace gateway::crypto
