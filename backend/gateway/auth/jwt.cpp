/*
 * Builds and checks three-part HS256 tokens. Signing encodes the header and claims, then appends a
 * MAC over both; verifying recomputes that MAC from the received text and reports the outcome as a
 * Failure value. Callers must read the failure before using the claims, since an expired token
 * still returns them filled in.
 */
#include "auth/jwt.hpp"

#include "auth/crypto.hpp"
#include "core/json_reader.hpp"

namespace gateway::jwt {

std::string sign(const nlohmann::json& claims, const std::string& secret) {
  const std::string header = crypto::base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  const std::string payload = crypto::base64url_encode(claims.dump());
  const std::string signing_input = header + "." + payload;
  return signing_input + "." + crypto::base64url_encode(crypto::hmac_sha256(secret, signing_input));
}

Verified verify(const std::string& token, const std::string& secret, long long now) {
  Verified result;
  const auto first = token.find('.');
  const auto second = first == std::string::npos ? first : token.find('.', first + 1);
  // Exactly two dots are required: "a.b" leaves second at npos, and "a.b.c.d" is caught by the
  // search for a third.
  if (second == std::string::npos || token.find('.', second + 1) != std::string::npos) {
    result.failure = Failure::malformed;
    return result;
  }
  auto header = crypto::base64url_decode(std::string_view(token).substr(0, first));
  auto payload = crypto::base64url_decode(std::string_view(token).substr(first + 1, second - first - 1));
  auto signature = crypto::base64url_decode(std::string_view(token).substr(second + 1));
  if (!header || !payload || !signature) {
    result.failure = Failure::malformed;
    return result;
  }
  auto header_json = read_json(*header).value;
  // `alg` is compared as JSON, so a number or an object there is refused rather than thrown on.
  if (!header_json.is_object() || !header_json.contains("alg") || header_json["alg"] != "HS256") {
    result.failure = Failure::malformed;
    return result;
  }
  // The MAC covers the encoded text exactly as received; re-encoding parsed JSON could change
  // spacing or key order and break valid signatures.
  const std::string expected = crypto::hmac_sha256(secret, std::string_view(token).substr(0, second));
  if (!crypto::equal_constant_time(expected, *signature)) {
    result.failure = Failure::bad_signature;
    return result;
  }
  // Claims are parsed only after the signature matched, so a forged payload is never returned.
  result.claims = read_json(*payload).value;
  if (!result.claims.is_object()) {
    result.failure = Failure::malformed;
    return result;
  }
  if (result.claims.contains("exp")) {
    // Expiry is inclusive: with exp 100, a token is good at 99 and expired at 100. A non-numeric
    // exp also counts as expired.
    if (!result.claims["exp"].is_number() || result.claims["exp"].get<double>() <= double(now))
      result.failure = Failure::expired;
  }
  return result;
}

}  // namespace gateway::jwt
