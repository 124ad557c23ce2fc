#pragma once
// Settings of one gateway run, read from the JSON file that scripts/backend
// writes; secrets are read from their own files, never from the settings.
#include <filesystem>
#include <string>
#include <vector>

namespace gateway {

struct RateLimits {
  int email_interval_seconds = 60;     // one e-mail per address per interval
  int token_attempts_per_window = 30;  // password grants per address per window
  int token_window_seconds = 300;
  int signups_per_hour = 1000;         // per client address
  int analytics_events_per_minute = 120;          // usage events per client address
  int analytics_events_per_school_per_day = 10000;  // usage events kept per school
};

struct Config {
  int port = 54321;
  std::string public_url;
  std::string site_url;
  std::vector<std::string> allowed_origins;
  std::vector<std::string> redirect_origins;  // further places e-mail links may lead back to (the desktop's deep links)
  bool allow_loopback_origins = false;        // any http://localhost:PORT or 127.0.0.1:PORT page (local backend only)
  std::filesystem::path tls_cert, tls_key, outbox, secrets_dir;
  std::string db_host, db_name, db_user;  // db_host: an address, or the folder of the cluster's socket
  int db_port = 54322;
  int pool_size = 12;
  int pool_per_caller = 0;           // connections one caller may hold at once (0: a third of the pool)
  int statement_timeout_ms = 8000;   // per request statement
  int jwt_expiry_seconds = 3600;
  bool autoconfirm = true;
  RateLimits rate_limits;

  // The libpq connection string (password included; never log it).
  std::string connection_string() const;
  std::string read_secret(const std::string& name) const;
};

Config load_config(const std::filesystem::path& file);

}  // namespace gateway
