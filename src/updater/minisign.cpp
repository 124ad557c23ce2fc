/*
 * Reads minisign public keys and signatures and checks a block of data against them with
 * libsodium. read_public_key and read_signature share the same path: trim the text, undo an outer
 * base64 layer where there is one, split into lines, decode the binary line and copy its fields by
 * fixed offsets. verify() takes the two results and checks the data first, then the trusted
 * comment. Every failure is thrown as Error, so a normal return from verify() is the only sign of
 * success.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace sarvelin::updater::minisign {
namespace {

void sodium_ready() {
  // sodium_init returns 1 when the library is already initialised, so only a negative result is a
  // failure and repeated calls are fine.
  if (sodium_init() < 0) throw Error("the cryptography library could not start");
}

std::string trim(std::string_view s) {
  const auto* ws = " \t\r\n";
  const auto begin = s.find_first_not_of(ws);
  if (begin == std::string_view::npos) return {};
  const auto end = s.find_last_not_of(ws);
  return std::string(s.substr(begin, end - begin + 1));
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  sodium_ready();
  std::string clean = trim(text);
  // Base64 turns four characters into at most three bytes, so the text's own length is room
  // enough; `length` cuts the buffer down afterwards.
  std::vector<std::uint8_t> out(clean.size());
  std::size_t length = 0;
  const char* end = nullptr;
  // Because `end` is passed, libsodium may stop at a foreign character and still report success;
  // comparing `end` with the end of the text catches that. Empty text decodes to zero bytes, not
  // to nullopt, so callers must check the size.
  if (sodium_base642bin(out.data(), out.size(), clean.data(), clean.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != clean.data() + clean.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Text ending in a newline yields one last empty line, which is dropped below with other
  // trailing blanks. Blank lines in the middle stay, so the fixed line numbers used by the readers
  // still hold.
  while (start <= text.size()) {
    auto pos = text.find('\n', start);
    std::string line(text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (pos == std::string_view::npos) break;
    start = pos + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

PublicKey key_from_line(std::string_view line) {
  auto bytes = base64_decode(line);
  // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the Ed25519 key, which gives
  // the offsets 2 and 10 below.
  if (!bytes || bytes->size() != 42) throw Error("the update public key is not a minisign public key");
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') throw Error("the update public key uses an unsupported algorithm");
  PublicKey key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

}  // namespace

std::string key_id_text(const std::array<std::uint8_t, 8>& key_id) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Runs from the last byte to the first: an id stored as 01 02 03 04 05 06 07 08 reads
  // "0807060504030201".
  for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) {
    out += digits[*it >> 4];
    out += digits[*it & 0xF];
  }
  return out;
}

PublicKey read_public_key(std::string_view setting) {
  const std::string text = trim(setting);
  if (text.empty()) throw Error("no public key for update signatures is configured");
  // The plain text of a key file fails here, since its spaces are not base64; only its encoded
  // form or the bare key line is accepted.
  if (auto file = base64_decode(text)) {
    // A key file starts with "untrusted comment:", so a first byte of 'E' can only mean the bare
    // key line. The second byte is left to key_from_line, which names an unsupported algorithm in
    // its error.
    if (file->size() == 42 && (*file)[0] == 'E') return key_from_line(text);
    auto lines = lines_of(as_text(*file));
    if (lines.size() >= 2 && lines[0].rfind("untrusted comment:", 0) == 0) return key_from_line(lines[1]);
  }
  throw Error("the update public key is not a minisign public key");
}

Signature read_signature(std::string_view raw) {
  std::string text = trim(raw);
  // The plain form is recognised by its first words, so base64 is tried only on text that does not
  // begin with them.
  if (text.rfind("untrusted comment:", 0) != 0) {
    auto decoded = base64_decode(text);
    if (!decoded) throw Error("the signature is neither minisign text nor base64");
    text = as_text(*decoded);
  }
  auto lines = lines_of(text);
  if (lines.size() < 4 || lines[0].rfind("untrusted comment:", 0) != 0)
    throw Error("the signature is not a minisign signature");
  constexpr std::string_view trusted_prefix = "trusted comment: ";
  if (lines[2].rfind(trusted_prefix, 0) != 0) throw Error("the signature has no trusted comment");

  auto sig = base64_decode(lines[1]);
  // The 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
  if (!sig || sig->size() != 74) throw Error("the signature is not a minisign signature");
  Signature out;
  if ((*sig)[0] == 'E' && (*sig)[1] == 'D')
    out.prehashed = true;
  else if ((*sig)[0] == 'E' && (*sig)[1] == 'd')
    out.prehashed = false;
  else
    throw Error("the signature uses an unsupported algorithm");
  std::copy_n(sig->begin() + 2, 8, out.key_id.begin());
  std::copy_n(sig->begin() + 10, 64, out.signature.begin());

  // Kept exactly as written, trailing spaces included, because verify() feeds these bytes to the
  // signature check. "trusted comment: build 7" leaves "build 7".
  out.trusted_comment = lines[2].substr(trusted_prefix.size());
  auto global = base64_decode(lines[3]);
  if (!global || global->size() != 64) throw Error("the signature's trusted comment signature is malformed");
  std::copy(global->begin(), global->end(), out.global_signature.begin());
  return out;
}

void verify(const PublicKey& key, const Signature& signature, std::string_view data) {
  sodium_ready();
  // The ids only tell which key was meant, which allows a clearer message for a wrong key; the
  // proof lies in the signature checks below.
  if (key.key_id != signature.key_id)
    throw Error("the archive is signed with another key (key " + key_id_text(signature.key_id) + ", expected " +
                key_id_text(key.key_id) + ")");

  int result;
  if (signature.prehashed) {
    // In the prehashed form the signature covers the 64-byte BLAKE2b digest, not the data. Another
    // digest size would make every such signature fail.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       nullptr, 0);
    result = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    result = crypto_sign_verify_detached(signature.signature.data(), reinterpret_cast<const unsigned char*>(data.data()),
                                         data.size(), key.key.data());
  }
  if (result != 0) throw Error("signature verification failed: the archive does not match its signature");

  // The second signature covers the 64 signature bytes followed by the trusted comment, in that
  // order. This ties the comment to this one signature, so it cannot be moved to another.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(), global_message.size(),
                                  key.key.data()) != 0)
    throw Error("signature verification failed: the trusted comment was altered");
}

}  // namespace sarvelin::updater::minisign
