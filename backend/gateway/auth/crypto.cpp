/*
 * Wraps OpenSSL primitives and converts raw bytes to and from base64url and hex text. Digest and
 * random helpers throw when OpenSSL reports failure, while the two decoders return nullopt for bad
 * text, so callers can tell hostile or damaged input from a broken library. The HMAC comes back as
 * raw bytes, whereas the SHA-256 digest and random values come back as lowercase hex.
 */
#include "auth/crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace gateway::crypto {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int decode_char(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

std::string to_hex(const unsigned char* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}
}  // namespace

std::string base64url_encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of four, so the reservation covers the unpadded output.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Adding to i rather than subtracting from the size keeps inputs shorter than two bytes from
  // wrapping the unsigned arithmetic.
  for (; i + 2 < bytes.size(); i += 3) {
    // The unsigned char casts stop bytes above 127 from sign-extending over their neighbours.
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
    out += kAlphabet[v & 63];
  }
  // A single leftover byte gives two characters and no padding: "M" (77) splits into 19 and 16,
  // which is "TQ".
  if (i + 1 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
  } else if (i + 2 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
    out += kAlphabet[v >> 18 & 63];
    out += kAlphabet[v >> 12 & 63];
    out += kAlphabet[v >> 6 & 63];
  }
  return out;
}

std::optional<std::string> base64url_decode(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // One character beyond a multiple of four carries only six bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (char c : text) {
    int v = decode_char(c);
    if (v < 0) return std::nullopt;
    buffer = buffer << 6 | unsigned(v);
    bits += 6;
    // A byte is emitted once eight bits are waiting: "TQ" gives 19 and 16, so the buffer is 1232
    // with 12 bits, and 1232 >> 4 is 77, "M". The last four bits are dropped.
    if (bits >= 8) {
      bits -= 8;
      out += char(buffer >> bits & 0xff);
    }
  }
  return out;
}

std::string hmac_sha256(std::string_view key, std::string_view message) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
            message.size(), mac, &size))
    throw std::runtime_error("HMAC failed");
  return std::string(reinterpret_cast<char*>(mac), size);
}

std::string sha256_hex(std::string_view bytes) {
  // Looked up once: the one-shot SHA256() looks the algorithm up in the
  // provider tables (under a lock) on every call, and every request hashes its token.
  static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  if (!sha256 || !EVP_Digest(bytes.data(), bytes.size(), digest, nullptr, sha256, nullptr))
    throw std::runtime_error("SHA-256 failed");
  return to_hex(digest, sizeof digest);
}

std::string random_hex(std::size_t bytes) {
  std::string buffer(bytes, '\0');
  // The generator's result must be checked, because on failure the buffer could still hold its
  // initial zeros.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(buffer.data()), int(bytes)) != 1)
    throw std::runtime_error("no random bytes");
  return to_hex(reinterpret_cast<const unsigned char*>(buffer.data()), bytes);
}

bool equal_constant_time(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp needs equal lengths, so sizes are compared first; only the contents are compared
  // in constant time.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string to_hex(std::string_view bytes) {
  return to_hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Accepts mixed case and turns empty input into an empty string, not nullopt. "4a" becomes 4 << 4
// | 10, which is 74.
std::optional<std::string> from_hex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += char(hi << 4 | lo);
  }
  return out;
}

}  // namespace gateway::crypto
