// Access tokens: what the gateway signs it accepts; anything altered, expired
// or of another algorithm it refuses.
#include <gtest/gtest.h>

#include "auth/crypto.hpp"
#include "auth/jwt.hpp"
#include "auth/password.hpp"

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
