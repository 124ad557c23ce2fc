// sarvelin-gateway: the local backend's HTTPS front (REST, RPC, auth,
// storage, functions) over PostgreSQL.
//
//   sarvelin-gateway serve CONFIG.json
//   sarvelin-gateway issue-keys CONFIG.json   (writes the anon and service keys once)
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "auth/auth_routes.hpp"
#include "auth/jwt.hpp"
#include "core/app.hpp"
#include "core/log.hpp"
#include "db/schema_watch.hpp"
#include "functions/function_routes.hpp"
#include "http/connection_guard.hpp"
#include "http/connection_workers.hpp"
#include "collector/collector_routes.hpp"
#include "http/cors.hpp"
#include "http/http_util.hpp"
#include "http/tls_server.hpp"
#include "rest/rest_routes.hpp"
#include "storage/storage_routes.hpp"

namespace {

std::atomic<bool> reload_signal{false};
std::atomic<httplib::Server*> running_server{nullptr};
std::atomic<httplib::Server*> running_server6{nullptr};

void stop_servers() {
  if (auto* s = running_server.load()) s->stop();
  if (auto* s = running_server6.load()) s->stop();
}

void configure(httplib::SSLServer& server, gateway::App& app, const gateway::Config& config);

void write_private_file(const std::filesystem::path& file, const std::string& content) {
  const mode_t old = umask(077);
  std::ofstream(file, std::ios::trunc) << content << "\n";
  umask(old);
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

int issue_keys(const gateway::Config& config) {
  const std::string secret = config.read_secret("jwt_secret");
  const long long now = gateway::http::now_seconds();
  const long long ten_years = 10LL * 365 * 24 * 3600;
  for (const char* role : {"anon", "service_role"}) {
    const auto file = config.secrets_dir / (std::string(role == std::string("anon") ? "anon" : "service") + "_key");
    // A key stays valid while the secret that signed it is the same.
    if (std::filesystem::exists(file)) {
      std::ifstream in(file);
      std::string key;
      std::getline(in, key);
      if (gateway::jwt::verify(key, secret, now).failure == gateway::jwt::Failure::none) continue;
    }
    nlohmann::json claims = {{"iss", "sarvelin-local"}, {"role", role}, {"iat", now}, {"exp", now + ten_years}};
    write_private_file(file, gateway::jwt::sign(claims, secret));
  }
  return 0;
}

int serve(const gateway::Config& config) {
  gateway::App app(config);
  gateway::db::SchemaWatch watch(app);

  // Loopback only: IPv4 and, where the machine has it, IPv6 (clients may resolve
  // localhost to either).
  gateway::http::TlsServer server(config.tls_cert.c_str(), config.tls_key.c_str());
  gateway::http::TlsServer server6(config.tls_cert.c_str(), config.tls_key.c_str());
  if (!server.is_valid() || !server6.is_valid()) {
    gateway::log_error("the TLS certificate or key could not be loaded");
    return 1;
  }
  configure(server, app, config);
  configure(server6, app, config);

  running_server = &server;
  running_server6 = &server6;
  std::signal(SIGTERM, [](int) { stop_servers(); });
  std::signal(SIGINT, [](int) { stop_servers(); });
  std::signal(SIGHUP, [](int) { reload_signal = true; });
  std::signal(SIGPIPE, SIG_IGN);
  std::thread hup_watch([&] {
    while (running_server) {
      if (reload_signal.exchange(false)) watch.request_reload();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  std::thread ipv6([&] {
    if (!server6.listen("::1", config.port)) gateway::log_info("no IPv6 loopback; serving IPv4 only");
  });

  gateway::log_info("listening on https://localhost:" + std::to_string(config.port));
  const bool ok = server.listen("127.0.0.1", config.port);
  stop_servers();
  running_server = nullptr;
  hup_watch.join();
  ipv6.join();
  if (!ok) gateway::log_error("could not listen on port " + std::to_string(config.port));
  return ok ? 0 : 1;
}

// The library's own refusals (before any route ran) get a JSON body too.
void describe_refusal(httplib::Response& res) {
  const char* message = res.status == 413   ? "The request body is too large"
                        : res.status == 414 ? "The request line is too long"
                        : res.status == 416 ? "The range cannot be served"
                                            : "The request is malformed";
  gateway::http::send_rest_error(res, gateway::ApiError(res.status, "PGRST000", message));
}

void configure(httplib::SSLServer& server, gateway::App& app, const gateway::Config& config) {
  // Each open connection holds a thread while it lives; a connection that
  // finds none free gets a new one, so idle or slow clients cannot shut out
  // the others (and slow ones lose their connection at the guard's deadlines).
  server.new_task_queue = [] { return new gateway::http::ConnectionWorkers(16, 512); };
  gateway::http::track_connections(server.ssl_context(), gateway::http::ConnectionLimits{});
  // Small JSON answers: without this, delayed ACKs add tens of milliseconds.
  server.set_tcp_nodelay(true);
  // Keep TLS connections for many requests (a new handshake every few requests
  // costs more than the query), but let idle ones go after a few seconds.
  server.set_keep_alive_max_count(1000);
  server.set_keep_alive_timeout(5);
  server.set_payload_max_length(8 * 1024 * 1024);
  server.set_read_timeout(10, 0);  // one read; whole heads and bodies have the guard's deadlines
  server.set_write_timeout(30, 0);
  server.set_pre_routing_handler(gateway::http::check_request);
  const auto cors = gateway::http::install_cors(server, config);
  server.set_post_routing_handler([cors](const httplib::Request& req, httplib::Response& res) {
    cors(req, res);
    gateway::http::finish_response(req, res);
  });
  server.Get("/health", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"status":"ok"})", "application/json");
  });
  gateway::rest::register_routes(server, app);
  gateway::auth::register_routes(server, app);
  gateway::storage::register_routes(server, app);
  gateway::functions::register_routes(server, app);
  gateway::collector::register_routes(server, app);
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    gateway::http::send_answer_now();
    // Method, path and status only: query strings carry personal data.
    gateway::log_info(req.method + " " + req.path + " " + std::to_string(res.status));
    gateway::http::after_response();
  });
  server.set_error_handler([&app](const httplib::Request& req, httplib::Response& res) {
    if (gateway::http::refused_before_routing()) {
      // The library knows only byte ranges and refuses the REST grammar's item
      // ranges before routing: a read is answered here as its route would.
      if (res.status == 416 &&
          gateway::http::check_request(req, res) == httplib::Server::HandlerResponse::Unhandled &&
          gateway::rest::answer_unrouted_read(app, req, res))
        return;
      const_cast<httplib::Request&>(req).ranges.clear();
      if (res.body.empty()) describe_refusal(res);
      return;
    }
    if (res.body.empty() && res.status == 404)
      gateway::http::send_json(res, 404, std::string(R"({"code":"PGRST000","message":"Not found","details":null,"hint":null})"));
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[1]) != "serve" && std::string(argv[1]) != "issue-keys")) {
    std::cerr << "usage: sarvelin-gateway serve|issue-keys CONFIG.json\n";
    return 2;
  }
  try {
    const gateway::Config config = gateway::load_config(argv[2]);
    return std::string(argv[1]) == "serve" ? serve(config) : issue_keys(config);
  } catch (const std::exception& e) {
    gateway::log_error(std::string("gateway failed: ") + e.what());
    return 1;
  }
}
