// Access tokens: what the gateway signs it accepts; anything altered, expired
// or of another algorithm it refuses.
#include <gtest/gtest.h>

#include "auth/crypto.hpp"
#include "auth/jwt.hpp"
#include "auth/password.hpp"
#include "auth/verified_tokens.hpp"

using namespace gateway;

TEST(Jwt, SignedTokensVerifyAndTamperedOnesDoNot) {
  const std::string secret = "0123456789abcdef0123456789abcdef";
  const nlohmann::json claims = {{"sub", "u1"}, {"role", "authenticated"}, {"exp", 2000}};
  const std::string token = jwt::sign(claims, secret);
  auto ok = jwt::verify(token, secret, 1000);
  EXPECT_EQ(ok.failure, jwt::Failure::none);
  EXPECT_EQ(ok.claims["sub"], "u1");

  EXPECT_EQ(jwt::verify(token, secret, 2000).failure, jwt::Failure::expired);
  EXPECT_EQ(jwt::verify(token, "another-secret", 1000).failure, jwt::Failure::bad_signature);

  const auto dot = token.find('.');
  const std::string forged_payload = crypto::base64url_encode(R"({"sub":"u1","role":"service_role","exp":2000})");
  const std::string forged = token.substr(0, dot + 1) + forged_payload + token.substr(token.rfind('.'));
  EXPECT_EQ(jwt::verify(forged, secret, 1000).failure, jwt::Failure::bad_signature);

  const std::string none = crypto::base64url_encode(R"({"alg":"none"})") + "." + forged_payload + ".";
  EXPECT_EQ(jwt::verify(none, secret, 1000).failure, jwt::Failure::malformed);
  // A header whose algorithm is not a text is refused, never thrown on.
  for (const char* header : {R"({"alg":19})", R"({"alg":null})", R"({"alg":["HS256"]})", R"({"alg":{"a":1}})"}) {
    const std::string odd = crypto::base64url_encode(header) + "." + forged_payload + ".";
    EXPECT_EQ(jwt::verify(odd, secret, 1000).failure, jwt::Failure::malformed) << header;
  }
  for (const char* bad : {"", "a.b", "a.b.c.d", "!!.??.**"}) EXPECT_NE(jwt::verify(bad, secret, 1000).failure, jwt::Failure::none);
}

TEST(Jwt, Base64UrlRoundTripsEveryLength) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(crypto::base64url_decode(crypto::base64url_encode(bytes)), bytes);
    bytes += char(i * 37);
  }
  EXPECT_EQ(crypto::base64url_decode("a"), std::nullopt);
}

TEST(Password, BcryptHashesMatchOnlyTheirPassword) {
  const std::string hash = password::hash("Parola-2026");
  EXPECT_EQ(hash.rfind("$2b$10$", 0), 0u);
  EXPECT_TRUE(password::matches("Parola-2026", hash));
  EXPECT_FALSE(password::matches("parola-2026", hash));
  EXPECT_FALSE(password::matches("Parola-2026", "plain-text"));
}

// Remembered tokens answer exactly as a fresh check would: expiry is read
// against the clock of each use, and only byte-identical good tokens are
// taken from memory.
TEST(VerifiedTokens, AnswerAsAFreshCheckWould) {
  const std::string secret = "0123456789abcdef0123456789abcdef";
  const std::string token = jwt::sign({{"sub", "u1"}, {"role", "authenticated"}, {"exp", 2000}}, secret);
  const std::string forever = jwt::sign({{"role", "anon"}}, secret);
  const std::string tampered = token.substr(0, token.size() - 2) + (token[token.size() - 2] == 'A' ? "B" : "A") + token.back();
  VerifiedTokens tokens(2);
  struct Case {
    const std::string* token;
    const char* secret;
    long long now;
    jwt::Failure expected;
  };
  const Case cases[] = {
      {&token, secret.c_str(), 1000, jwt::Failure::none},
      {&token, secret.c_str(), 1999, jwt::Failure::none},            // from memory
      {&tampered, secret.c_str(), 1000, jwt::Failure::bad_signature},  // after the good one was kept
      {&token, "another-secret", 1000, jwt::Failure::bad_signature},
      {&forever, secret.c_str(), 1000, jwt::Failure::none},
      {&token, secret.c_str(), 2000, jwt::Failure::expired},         // kept, then expired
      {&token, secret.c_str(), 1500, jwt::Failure::none},            // checked afresh
      {&forever, secret.c_str(), 99999999999, jwt::Failure::none},
  };
  for (const auto& c : cases) {
    const auto got = tokens.verify(*c.token, c.secret, c.now);
    EXPECT_EQ(got.failure, c.expected) << *c.token << " at " << c.now;
    if (c.expected == jwt::Failure::none) {
      EXPECT_EQ(got.claims, jwt::verify(*c.token, secret, c.now).claims);
    }
  }
  // Past its capacity the memory is forgotten, never wrong.
  for (int i = 0; i < 5; ++i) {
    const std::string other = jwt::sign({{"sub", "u" + std::to_string(i)}, {"exp", 3000}}, secret);
    EXPECT_EQ(tokens.verify(other, secret, 1000).failure, jwt::Failure::none);
    EXPECT_EQ(tokens.verify(other, secret, 3000).failure, jwt::Failure::expired);
  }
}
