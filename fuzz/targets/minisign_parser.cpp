// The update signatures: minisign public keys and signatures as settings and
// release feeds carry them, and their check.
//
// Input: "<key setting>\n<signature text>\n<trusted comment>\n<signed data>".
// Promises checked:
//  - a key or signature that cannot be read, and a signature that does not
//    hold, end in minisign::Error; nothing else escapes, nothing crashes;
//  - a signature made over the data with the test key, in text and in base64
//    form, prehashed and legacy, reads back and verifies, with its trusted
//    comment as given; the same signature fails for altered data and for an
//    altered trusted comment.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.hpp"
#include "core/base64.hpp"
#include "updater/minisign.hpp"

using namespace sarvelin;
using namespace sarvelin::updater;

namespace {

struct TestKey {
  std::array<std::uint8_t, 8> id{1, 2, 3, 4, 5, 6, 7, 8};
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> sk{};
  TestKey() {
    if (sodium_init() < 0) std::abort();
    std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
    seed.fill(7);
    crypto_sign_seed_keypair(pk.data(), sk.data(), seed.data());
  }
  std::string setting() const {
    std::string line = "Ed";
    line.append(id.begin(), id.end());
    line.append(pk.begin(), pk.end());
    return encode_base64("untrusted comment: minisign public key\n" + encode_base64(line) + "\n");
  }
};

const TestKey& test_key() {
  static const TestKey key;
  return key;
}

std::string next_line(std::string_view& rest) {
  const auto nl = rest.find('\n');
  std::string line(rest.substr(0, nl));
  rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  return line;
}

std::string sign(bool prehashed, const std::string& comment, std::string_view data) {
  const TestKey& k = test_key();
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
  std::array<std::uint8_t, crypto_sign_BYTES> sig{};
  if (prehashed) {
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       nullptr, 0);
    crypto_sign_detached(sig.data(), nullptr, digest.data(), digest.size(), k.sk.data());
  } else {
    crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                         k.sk.data());
  }
  std::string global_message(sig.begin(), sig.end());
  global_message += comment;
  std::array<std::uint8_t, crypto_sign_BYTES> global{};
  crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(global_message.data()),
                       global_message.size(), k.sk.data());
  std::string line = prehashed ? "ED" : "Ed";
  line.append(k.id.begin(), k.id.end());
  line.append(sig.begin(), sig.end());
  return "untrusted comment: signature from minisign secret key\n" + encode_base64(line) + "\ntrusted comment: " +
         comment + "\n" + encode_base64(std::string(global.begin(), global.end())) + "\n";
}

void check_own_signature(const std::string& comment, const std::string& data) {
  const auto key = minisign::read_public_key(test_key().setting());
  for (const bool prehashed : {true, false}) {
    const std::string text = sign(prehashed, comment, data);
    for (const std::string& form : {text, encode_base64(text)}) {
      const auto signature = minisign::read_signature(form);
      FUZZ_CHECK(signature.prehashed == prehashed, "the signature's algorithm read wrongly");
      FUZZ_CHECK(signature.trusted_comment == comment, "the trusted comment read differently: " + comment);
      minisign::verify(key, signature, data);
      bool refused = false;
      try {
        minisign::verify(key, signature, data + "x");
      } catch (const minisign::Error&) {
        refused = true;
      }
      FUZZ_CHECK(refused, "a signature holds for altered data");
      auto altered = signature;
      altered.trusted_comment += "x";
      refused = false;
      try {
        minisign::verify(key, altered, data);
      } catch (const minisign::Error&) {
        refused = true;
      }
      FUZZ_CHECK(refused, "a signature holds for an altered trusted comment");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const std::string key_setting = next_line(input);
  const std::string signature_text = next_line(input);
  const std::string comment = next_line(input);
  const std::string data(input);
  try {
    std::optional<minisign::PublicKey> key;
    try {
      key = minisign::read_public_key(key_setting);
      (void)minisign::key_id_text(key->key_id);
    } catch (const minisign::Error&) {
    }
    for (const std::string& text : {signature_text, std::string(input)}) {
      try {
        const auto signature = minisign::read_signature(text);
        if (key) minisign::verify(*key, signature, data);
      } catch (const minisign::Error&) {
      }
    }
    // A trusted comment is one line: lines_of cuts at "\n" and drops a final "\r".
    if (comment.empty() || comment.back() != '\r') check_own_signature(comment, data);
  } catch (const std::exception& e) {
    FUZZ_CHECK(false, std::string("signature reading threw ") + typeid(e).name() + ": " + e.what());
  }
  return 0;
}
