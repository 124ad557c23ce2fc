/*
 * Checks which asset respond picks for a path, which content type it gets, and how a page's policy
 * is extended with script hashes and style nonces. Expected hashes are computed here from the
 * asset bytes instead of being read from script_hashes(), so the two are compared independently.
 * Several tests walk the asset table, which brings new assets under test without edits here.
 */
#include "assets/asset_response.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <regex>
#include <set>

#include "assets/asset_table.hpp"

using namespace sarvelin::assets;

namespace {

// The tests rely on the order here: script-src directly follows default-src, and font-src directly
// follows connect-src.
const std::string kPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: https:; connect-src 'self' https://localhost:54321; font-src 'self' data:";

// Builds a policy source expression: the base64 of the SHA-256 digest behind "sha256-", with the
// single quotes that the policy syntax requires.
std::string sha256_source(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr);
  // A 32-byte digest encodes to 44 characters plus a NUL, which fits in 64; a 64-byte digest would
  // need 89. The returned length leaves out the NUL.
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, digest, static_cast<int>(len));
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n)) + "'";
}

// Gives the directive's name and sources without the closing semicolon, or "" when it is absent.
// The added space keeps "script-src" from matching "script-src-elem", and the last directive,
// having no semicolon, runs to the end of the policy.
std::string directive(const std::string& policy, const std::string& name) {
  auto at = policy.find(name + " ");
  if (at == std::string::npos) return "";
  auto end = policy.find(';', at);
  return policy.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

TEST(AssetResponse, FallsBackToTheEntryPageWithItsPolicy) {
  // Covers the root, an empty path, and page routes of several depths with and without a trailing
  // slash.
  for (const char* path : {"/", "", "/dashboard/students", "/dashboard/students/", "/dashboard/x/y/z"}) {
    auto r = respond(path, kPolicy);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->served_key, "/index.html") << path;
    EXPECT_EQ(r->content_type, "text/html") << path;
    ASSERT_TRUE(r->content_security_policy) << path;
  }
}

TEST(AssetResponse, ServesEveryAssetByKeyAndPercentEncodedKey) {
  for (const auto& entry : asset_entries()) {
    std::string key(entry.key);
    auto direct = respond(key, kPolicy);
    ASSERT_TRUE(direct) << key;
    EXPECT_EQ(direct->served_key, key);
    // Encode the last letter of the name: "%44" for "D" and so on.
    auto pos = key.find_last_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Exactly enough for a percent sign, two hex digits and the NUL.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(key[pos]));
    // For a key such as "/logo.png" this asks for "/logo.pn%67"; served_key must still be the
    // decoded key.
    auto encoded = respond(key.substr(0, pos) + hex + key.substr(pos + 1), kPolicy);
    ASSERT_TRUE(encoded) << key;
    EXPECT_EQ(encoded->served_key, key);
  }
}

TEST(AssetResponse, TemplatesAnswerWithoutTheirSuffixAndStayAsAuthored) {
  for (const auto& entry : asset_entries()) {
    std::string key(entry.key);
    if (key.rfind("/templates/", 0) != 0) continue;
    // Cuts five characters, as many as ".html" has, so "/templates/a.html" is requested as
    // "/templates/a".
    auto r = respond(key.substr(0, key.size() - 5), kPolicy);
    ASSERT_TRUE(r) << key;
    EXPECT_EQ(r->served_key, key);
    // Two loads of a template give the same text, so its content hash is stable.
    EXPECT_EQ(r->body, respond(key, kPolicy)->body);
    // Byte for byte the stored asset, so nothing may be filled into a template on its way out.
    EXPECT_EQ(r->body, *find_asset(key));
  }
}

TEST(AssetResponse, PolicyListsTheHashOfEveryServedScript) {
  auto page = respond("/", kPolicy);
  ASSERT_TRUE(page);
  const std::string scripts = directive(*page->content_security_policy, "script-src");
  // The hashes must come after the sources already in the directive, not replace them.
  EXPECT_EQ(scripts.rfind("script-src 'self' 'unsafe-inline'", 0), 0u);
  size_t js = 0;
  for (const auto& entry : asset_entries()) {
    std::string key(entry.key);
    // The length test comes first because size() - 3 is unsigned and would wrap round for a
    // shorter key.
    if (key.size() < 3 || key.substr(key.size() - 3) != ".js") continue;
    ++js;
    EXPECT_NE(scripts.find(sha256_source(*find_asset(key))), std::string::npos) << key;
  }
  // Catches surplus hashes, which the loop above would not notice.
  EXPECT_EQ(script_hashes().size(), js);
  // The inline start-up script of the entry page is listed too.
  std::smatch m;
  // A named copy, because the regex iterators keep pointing into the string while they advance.
  const std::string body = page->body;
  // [\s\S] also matches line breaks, which "." does not, and *? stops at the first closing tag.
  // Script tags with attributes do not match.
  std::regex inline_script("<script>([\\s\\S]*?)</script>");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), inline_script); it != std::sregex_iterator(); ++it)
    EXPECT_NE(scripts.find(sha256_source((*it)[1])), std::string::npos);
  // Other directives keep their order and sources.
  EXPECT_EQ(page->content_security_policy->rfind("default-src 'self'; script-src", 0), 0u);
  EXPECT_NE(page->content_security_policy->find("; connect-src 'self' https://localhost:54321; font-src 'self' data:"),
            std::string::npos);
}

TEST(AssetResponse, EachStyleElementGetsItsOwnFreshNonce) {
  std::string html = "<html><head><style>a{}</style><style media=\"print\">b{}</style></head></html>";
  std::string marked = html;
  // Mark the way the build does.
  for (size_t pos = 0; (pos = marked.find("<style", pos)) != std::string::npos; pos += 6)
    marked.insert(pos + 6, " nonce=\"" + std::string(kStyleNoncePlaceholder) + "\"");
  // Two copies stand for two loads of one page; policy_for_page writes the nonces into the text it
  // is given.
  std::string first = marked, second = marked;
  auto p1 = policy_for_page(kPolicy, "/x.html", first);
  auto p2 = policy_for_page(kPolicy, "/x.html", second);
  std::regex nonce_attr("nonce=\"(\\d+)\"");
  std::set<std::string> seen;
  for (auto* pair : {&first, &second}) {
    auto& text = *pair;
    const auto& policy = pair == &first ? p1 : p2;
    int count = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), nonce_attr); it != std::sregex_iterator(); ++it) {
      ++count;
      seen.insert((*it)[1]);
      EXPECT_NE(directive(policy, "style-src").find("'nonce-" + (*it)[1].str() + "'"), std::string::npos);
    }
    // Fails too when a placeholder was left in place of a number, since the pattern accepts digits
    // alone.
    EXPECT_EQ(count, 2);
  }
  // Two pages with two style elements each make four nonces; a repeat within a page or between
  // loads would shrink the set.
  EXPECT_EQ(seen.size(), 4u);
}

TEST(AssetResponse, ContentTypes) {
  // "/logo" has no extension and is recognised by its leading bytes, whereas "/file.txt" shows
  // that an unlisted extension falls back to text/html.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"/favicon.png", "\x89PNG\r\n\x1a\nrest", "image/png"},
      {"/logo", "\x89PNG\r\n\x1a\nrest", "image/png"},
      {"/a.js", "let a", "text/javascript"},
      {"/a.css", "a{}", "text/css"},
      {"/_app/version.json", "{}", "application/json"},
      {"/index.html", "<html>", "text/html"},
      {"/dashboard/students", "<html>", "text/html"},
      {"/file.txt", "text", "text/html"},
  };
  for (const auto& [path, body, type] : cases) EXPECT_EQ(content_type_for(path, body), type) << path;
}
