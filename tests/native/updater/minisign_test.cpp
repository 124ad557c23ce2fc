/*
 * Checks signature reading and verification against keys and signatures made by the real minisign
 * tool. Valid input must pass in both signature forms, as plain text and wrapped in base64. The
 * refusal tests then change one thing at a time, so that each rejection has a single cause.
 */
#include "updater/minisign.hpp"

#include <gtest/gtest.h>

#include "update_test_support.hpp"

namespace ms = sarvelin::updater::minisign;
using namespace update_test;

namespace {

// The fields build on each other in order: the key files and the bundle path need dir. The signing
// tool reads file while verify receives data, so both must hold the same bytes.
struct MinisignFixture : ::testing::Test {
  ScratchDir dir;
  SigningKey key = SigningKey::make(dir.path, "release");
  fs::path file = dir.path / "bundle.tar.gz";
  std::string data = "the bytes of a release";
  MinisignFixture() { write_file(file, data); }
};

}  // namespace

TEST_F(MinisignFixture, AcceptsSignaturesOfBothFormsInEveryEncoding) {
  const auto pub = ms::read_public_key(key.setting());
  // Skips the comment line of the public key file. The bare key line must read as the same key as
  // the base64 of the whole file.
  const auto key_line = read_file(key.public_file).substr(read_file(key.public_file).find('\n') + 1);
  EXPECT_EQ(ms::read_public_key(key_line).key, pub.key);

  for (bool legacy : {false, true}) {
    const std::string sig_text = key.sign(file, legacy);
    for (const std::string& as_given : {sig_text, base64(sig_text)}) {
      const auto sig = ms::read_signature(as_given);
      EXPECT_EQ(sig.prehashed, !legacy);
      EXPECT_EQ(sig.trusted_comment, "sarvelin test release");
      EXPECT_NO_THROW(ms::verify(pub, sig, data)) << (legacy ? "legacy" : "prehashed");
    }
  }
}

TEST_F(MinisignFixture, RefusesAlteredDataCommentsAndOtherKeys) {
  const auto pub = ms::read_public_key(key.setting());
  const std::string sig_text = key.sign(file);

  EXPECT_THROW(ms::verify(pub, ms::read_signature(sig_text), data + "!"), ms::Error);

  // The trusted comment is covered by its own signature.
  std::string altered = sig_text;
  // Both words have eight letters and the signature over the data stays valid, so only the check
  // of the comment can refuse this text.
  altered.replace(altered.find("sarvelin test release"), 8, "SARVELIN");
  EXPECT_THROW(ms::verify(pub, ms::read_signature(altered), data), ms::Error);

  const auto other = SigningKey::make(dir.path, "other");
  try {
    ms::verify(ms::read_public_key(other.setting()), ms::read_signature(sig_text), data);
    FAIL() << "a signature of another key was accepted";
  } catch (const ms::Error& e) {
    EXPECT_NE(std::string(e.what()).find("another key"), std::string::npos) << e.what();
  }

  // A different key that claims the same key id is refused by the signature itself.
  auto forged = ms::read_public_key(other.setting());
  // With equal ids the "another key" refusal above no longer applies, which leaves the
  // cryptographic check to fail.
  forged.key_id = pub.key_id;
  EXPECT_THROW(ms::verify(forged, ms::read_signature(sig_text), data), ms::Error);
}

TEST(Minisign, RefusesMalformedKeysAndSignatures) {
  // Each rejection has to arrive as ms::Error; an exception of another type fails the test too.
  for (const char* setting : {"", "   ", "not base64!", "dW50cnVzdGVkIGNvbW1lbnQ6IHgKYWJj"})
    EXPECT_THROW(ms::read_public_key(setting), ms::Error) << setting;
  for (const char* signature : {"", "untrusted comment: x\nRUQ=\n", "bm90IGEgc2lnbmF0dXJl"})
    EXPECT_THROW(ms::read_signature(signature), ms::Error) << signature;
}
