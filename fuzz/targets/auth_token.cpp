// The gateway's reading of credentials: the Authorization header and the
// access token (JWT, HS256).
//
// Input: "<Authorization header>\n<token header JSON>\n<token claims JSON>".
// Promises checked:
//  - a header holding a NUL byte is refused before routing (the routes read
//    header values as C strings, which end there); past that check
//    bearer_token answers exactly the text after "Bearer " (or "bearer "),
//    and nothing for any other header;
//  - verify never throws: whatever the token holds, it answers malformed,
//    bad_signature, expired or none;
//  - a token is accepted only with our signature: the header line taken as
//    a token is refused unless it is signed with our secret;
//  - a token we sign over the given header and claims is accepted exactly
//    when the header is an object naming HS256 and the claims an object; it
//    is expired exactly when `exp` is not a number in the future;
//  - a token signed with another secret is refused as bad_signature.
#include <httplib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "auth/crypto.hpp"
#include "auth/identity.hpp"
#include "auth/jwt.hpp"
#include "check.hpp"
#include "core/json_reader.hpp"
#include "http/connection_guard.hpp"

using namespace gateway;

namespace {

constexpr const char* kSecret = "fuzzing-secret-with-at-least-32-characters";
constexpr long long kNow = 1'800'000'000;

std::string next_line(std::string_view& rest) {
  const auto nl = rest.find('\n');
  std::string line(rest.substr(0, nl));
  rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
  return line;
}

std::string signed_token(const std::string& header, const std::string& claims, const std::string& secret) {
  const std::string input = crypto::base64url_encode(header) + "." + crypto::base64url_encode(claims);
  return input + "." + crypto::base64url_encode(crypto::hmac_sha256(secret, input));
}

void check_header(const std::string& authorization) {
  httplib::Request req;
  req.method = "GET";
  if (!authorization.empty()) req.set_header("Authorization", authorization);
  httplib::Response res;
  const auto checked = http::check_request(req, res);
  http::finish_response(req, res);
  if (checked == httplib::Server::HandlerResponse::Handled) {
    // Refused before routing: only a header the routes would read cut short.
    FUZZ_CHECK(authorization.find('\0') != std::string::npos && res.status == 400, "a plain header refused");
    return;
  }
  const auto token = bearer_token(req);
  // httplib keeps no header whose value it would not accept off the wire.
  const bool bearer = req.has_header("Authorization") && authorization.size() > 7 &&
                      (authorization.rfind("Bearer ", 0) == 0 || authorization.rfind("bearer ", 0) == 0);
  FUZZ_CHECK(token.has_value() == bearer, "bearer_token disagrees on whether the header carries a token");
  if (token) FUZZ_CHECK(*token == authorization.substr(7), "bearer_token answers other text than the token");
}

void check_foreign_token(const std::string& token) {
  const auto v = jwt::verify(token, kSecret, kNow);
  if (v.failure != jwt::Failure::none) return;
  // Accepted: it must carry our signature over its first two parts.
  const auto dot = token.rfind('.');
  FUZZ_CHECK(dot != std::string::npos, "a token without parts accepted");
  const auto signature = crypto::base64url_decode(std::string_view(token).substr(dot + 1));
  FUZZ_CHECK(signature && *signature == crypto::hmac_sha256(kSecret, std::string_view(token).substr(0, dot)),
             "a token accepted without our signature");
  FUZZ_CHECK(v.claims.is_object(), "accepted claims that are not an object");
}

void check_signed(const std::string& header, const std::string& claims) {
  const auto v = jwt::verify(signed_token(header, claims, kSecret), kSecret, kNow);
  const auto header_json = read_json(header);
  const auto claims_json = read_json(claims);
  const bool header_ok = header_json.problem == JsonProblem::none && header_json.value.is_object() &&
                         header_json.value.contains("alg") && header_json.value["alg"] == "HS256";
  const bool claims_ok = claims_json.problem == JsonProblem::none && claims_json.value.is_object();
  if (!header_ok || !claims_ok) {
    FUZZ_CHECK(v.failure == jwt::Failure::malformed, "a token with a bad header or claims not refused as malformed");
    return;
  }
  const auto& c = claims_json.value;
  const bool expired = c.contains("exp") && (!c["exp"].is_number() || c["exp"].get<double>() <= double(kNow));
  FUZZ_CHECK(v.failure == (expired ? jwt::Failure::expired : jwt::Failure::none), "a signed token judged wrongly");
  FUZZ_CHECK(v.claims == c, "the claims read differ from the claims signed");

  const auto other = jwt::verify(signed_token(header, claims, std::string(kSecret) + "x"), kSecret, kNow);
  FUZZ_CHECK(other.failure == jwt::Failure::bad_signature, "a token signed with another secret not refused");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string authorization = next_line(input);
  const std::string header = next_line(input);
  const std::string claims(input);
  try {
    check_header(authorization);
    check_foreign_token(authorization);
    check_foreign_token(authorization.size() > 7 ? authorization.substr(7) : authorization);
    check_signed(header, claims);
  } catch (const std::exception& e) {
    FUZZ_CHECK(false, std::string("token reading threw ") + typeid(e).name() + ": " + e.what());
  }
  return 0;
}
