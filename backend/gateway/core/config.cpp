/*
 * Loads the gateway's settings from a JSON file and turns them into what the database pool needs.
 * load_config fills a Config once, including the folder of the secrets. Secrets stay out of that
 * struct: read_secret opens the file on each call, and connection_string uses it to fetch the
 * password. An unreadable file throws std::runtime_error.
 */
#include "core/config.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace gateway {

namespace {
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Quotes a value for a libpq connection string, where a space would otherwise end it and a quote
// or backslash would be misread: a'b\c becomes 'a\'b\\c', and an empty value becomes ''.
std::string conninfo_value(const std::string& value) {
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}
}  // namespace

std::string Config::read_secret(const std::string& name) const {
  // Only line ends at the end of the file are dropped, so "abc\r\n" gives "abc"; trailing spaces
  // stay part of the secret.
  std::string value = read_file(secrets_dir / name);
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

std::string Config::connection_string() const {
  return "host=" + conninfo_value(db_host) + " port=" + std::to_string(db_port) +
         " dbname=" + conninfo_value(db_name) + " user=" + conninfo_value(db_user) +
         " password=" + conninfo_value(read_secret("authenticator_password")) +
         " application_name='sarvelin-gateway' connect_timeout=10";
}

// Keys read with at() are required and throw when absent; value() falls back only for an absent
// key, so a wrong type or null still throws. Relative paths resolve against the working directory,
// not the settings file.
Config load_config(const std::filesystem::path& file) {
  auto j = nlohmann::json::parse(read_file(file));
  Config c;
  c.port = j.at("port").get<int>();
  c.public_url = j.at("public_url").get<std::string>();
  c.site_url = j.value("site_url", std::string("app://localhost"));
  c.allowed_origins = j.value("allowed_origins", std::vector<std::string>{});
  c.redirect_origins = j.value("redirect_origins", std::vector<std::string>{});
  c.allow_loopback_origins = j.value("allow_loopback_origins", false);
  c.tls_cert = j.at("tls_cert").get<std::string>();
  c.tls_key = j.at("tls_key").get<std::string>();
  c.outbox = j.at("outbox").get<std::string>();
  c.secrets_dir = j.at("secrets").get<std::string>();
  const auto& db = j.at("db");
  c.db_host = db.at("host").get<std::string>();
  c.db_port = db.at("port").get<int>();
  c.db_name = db.at("dbname").get<std::string>();
  c.db_user = db.at("user").get<std::string>();
  c.pool_size = j.value("pool_size", 12);
  // 0 lets Pool derive the share: with 12 connections, max(2, 12 / 3) = 4 per caller.
  c.pool_per_caller = j.value("pool_per_caller", 0);
  c.statement_timeout_ms = j.value("statement_timeout_ms", c.statement_timeout_ms);
  c.jwt_expiry_seconds = j.value("jwt_expiry_seconds", 3600);
  c.autoconfirm = j.value("autoconfirm", true);
  if (j.contains("rate_limits")) {
    const auto& r = j["rate_limits"];
    // The struct's own initialisers serve as fallbacks, so these defaults are changed in
    // config.hpp alone.
    c.rate_limits.email_interval_seconds = r.value("email_interval_seconds", c.rate_limits.email_interval_seconds);
    c.rate_limits.token_attempts_per_window = r.value("token_attempts_per_window", c.rate_limits.token_attempts_per_window);
    c.rate_limits.token_window_seconds = r.value("token_window_seconds", c.rate_limits.token_window_seconds);
    c.rate_limits.signups_per_hour = r.value("signups_per_hour", c.rate_limits.signups_per_hour);
    c.rate_limits.analytics_events_per_minute =
        r.value("analytics_events_per_minute", c.rate_limits.analytics_events_per_minute);
    c.rate_limits.analytics_events_per_school_per_day =
        r.value("analytics_events_per_school_per_day", c.rate_limits.analytics_events_per_school_per_day);
  }
  return c;
}

}  // namespace gateway
