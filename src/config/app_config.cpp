/*
 * Assembles the application's configuration from build macros and fixed values and hands out one
 * shared, read-only instance. Lists such as hosts arrive as single macro strings and are split
 * while it is built, on the first call of app_config.
 */
#include "config/app_config.hpp"

#include <sstream>

#include "config/build_settings.hpp"

namespace sarvelin::config {
namespace {

std::vector<std::string> split_words(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string word;
  // Empty pieces are dropped, so doubled or trailing separators add nothing. Words are not
  // trimmed: "a, b" split at a comma gives "a" and " b".
  while (std::getline(in, word, sep))
    if (!word.empty()) out.push_back(word);
  return out;
}

std::string build_policy() {
  std::string connect = "connect-src 'self'";
  // The hosts "a b" give "connect-src 'self' a b"; with no hosts the directive stays at 'self'.
  for (const auto& host : split_words(SARVELIN_CSP_CONNECT_HOSTS, ' ')) connect += " " + host;
  return "default-src 'self'; "
         "script-src 'self' 'unsafe-inline'; "
         "style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: https:; " +
         connect + "; font-src 'self' data:";
}

AppConfig build_config() {
  AppConfig c;
  c.product_name = SARVELIN_PRODUCT_NAME;
  c.version = SARVELIN_VERSION;
  c.identifier = SARVELIN_IDENTIFIER;
  c.description = "Sarvelin - Multi-tenant driving school management desktop application";
  c.crate_name = "sarvelin";
  c.window.label = "main";
  c.window.title = c.product_name;
  c.window.url = "index.html";
  c.window.width = 1280;
  c.window.height = 800;
  c.content_security_policy = build_policy();
  c.dev_url = SARVELIN_DEV_URL;
  c.use_dev_server = SARVELIN_USE_DEV_SERVER;
  c.external_bins = {"wkhtmltopdf"};
  c.backend_url = SARVELIN_BACKEND_URL;
  c.allowed_storage_host_endings = split_words(SARVELIN_STORAGE_HOST_ENDINGS, ',');
  c.update_endpoint = SARVELIN_UPDATE_ENDPOINT;
  c.update_pubkey = SARVELIN_UPDATE_PUBKEY;
  c.plugins = Json::object();
  c.plugins["deep-link"] = {{"schemes", Json::array({"sarvelin"})}};
  // Copies the update endpoint and key from `c`, so it must come after they are assigned above.
  c.plugins["updater"] = {{"active", true},
                          {"dialog", false},
                          {"endpoints", Json::array({c.update_endpoint})},
                          {"pubkey", c.update_pubkey},
                          {"windows", {{"installMode", "basicUi"}}}};
  return c;
}

}  // namespace

const AppConfig& app_config() {
  // The language runs this initialisation once, even when several threads make the first call
  // together.
  static const AppConfig config = build_config();
  return config;
}

}  // namespace sarvelin::config
