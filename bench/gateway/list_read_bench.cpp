// One run of the gateway benchmark: a school's students list (50 rows, each
// with its enrolments embedded), read by a signed-in administrator through the
// gateway, and the same planned SQL in the same kind of transaction straight
// over libpq, the two in turns. Prints requests per second, median and p99
// latency, their ratio, and the load average before and after.
//
//   sarvelin-gateway-bench BACKEND_ENV GATEWAY_JSON [THREADS] [REQUESTS_PER_THREAD]
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include "auth/jwt.hpp"
#include "core/config.hpp"
#include "db/connection.hpp"
#include "db/schema_cache.hpp"
#include "http/http_util.hpp"
#include "rest/planner.hpp"
#include "rest/query_parser.hpp"

using namespace gateway;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kSchool = "b0000000-0000-4000-8000-000000000001";
// Becomes the token's sub claim, so it has to stay equal to the auth.users id that seed() writes
// out in its SQL.
constexpr const char* kAuthUser = "b0000000-0000-4000-8000-0000000000a1";
// Shared by both paths: sent as the URL's query by the gateway client, and parsed and planned once
// for the direct one. The school id repeats the one in seed(), whose 200 students are more than
// the limit, so a full page of 50 comes back.
constexpr const char* kQuery =
    "select=id,first_name,last_name,student_enrollments(id,status,category_id)"
    "&school_id=eq.b0000000-0000-4000-8000-000000000001&deleted_at=is.null&order=last_name,first_name&limit=50";

// The machine's 1-minute load average: a figure means little without it.
std::string load_average() {
  // This path exists on Linux. Elsewhere the stream fails to open, the string stays empty and
  // "unknown" is printed instead of stopping the run.
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  return one.empty() ? "unknown" : one;
}

// Splits each line at its first '=', so a value may hold more of them: A=b=c gives A the value
// b=c. Lines without one are skipped, a repeated name keeps its last value, and quotes or spaces
// are not stripped. An unreadable file gives an empty map, which main() meets as an exception from
// env.at().
std::map<std::string, std::string> read_env(const std::string& file) {
  std::map<std::string, std::string> env;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return env;
}

// A school with 200 students and two enrolments each, owned by one administrator.
void seed(const Config& config) {
  db::Connection admin("host=127.0.0.1 port=" + std::to_string(config.db_port) + " dbname=" + config.db_name +
                       " user=sarvelin_admin password=" + config.read_secret("db_admin_password"));
  // Runs as one transaction and can be repeated: rows already there are left alone, except the
  // session, whose ended_at is cleared so that the token made in main() names a live one.
  // Enrolment ids come from g * 10 + c, so student 7 gets 71 and 72 without clashes. Last names
  // repeat every 37 students, so Elev1 and Elev38 are both Nume1 and the second sort key has work
  // to do.
  admin.exec_script(std::string(R"SQL(
    BEGIN;
    INSERT INTO auth.users (id, email, encrypted_password, email_confirmed_at)
      VALUES ('b0000000-0000-4000-8000-0000000000a1', 'bench@bench.sarvelin.ro', '-', now()) ON CONFLICT DO NOTHING;
    INSERT INTO auth.sessions (id, user_id)
      VALUES ('b0000000-0000-4000-8000-0000000000e1', 'b0000000-0000-4000-8000-0000000000a1')
      ON CONFLICT (id) DO UPDATE SET ended_at = NULL;
    INSERT INTO public.schools (id, name) VALUES ('b0000000-0000-4000-8000-000000000001', 'Școala bench') ON CONFLICT DO NOTHING;
    INSERT INTO public.roles (id, school_id, name, is_admin)
      VALUES ('b0000000-0000-4000-8000-0000000000c1', 'b0000000-0000-4000-8000-000000000001', 'Admin', true) ON CONFLICT DO NOTHING;
    INSERT INTO public.users (id, auth_id, school_id, email, role_id)
      VALUES ('b0000000-0000-4000-8000-0000000000b1', 'b0000000-0000-4000-8000-0000000000a1',
              'b0000000-0000-4000-8000-000000000001', 'bench@bench.sarvelin.ro', 'b0000000-0000-4000-8000-0000000000c1')
      ON CONFLICT DO NOTHING;
    INSERT INTO public.categories (id, school_id, code) VALUES
      ('b0000000-0000-4000-8000-0000000000d1', 'b0000000-0000-4000-8000-000000000001', 'B'),
      ('b0000000-0000-4000-8000-0000000000d2', 'b0000000-0000-4000-8000-000000000001', 'C') ON CONFLICT DO NOTHING;
    INSERT INTO public.students (id, school_id, first_name, last_name)
      SELECT ('b0000000-0000-4000-8001-' || lpad(g::text, 12, '0'))::uuid, 'b0000000-0000-4000-8000-000000000001',
             'Elev' || g, 'Nume' || (g % 37)
      FROM generate_series(1, 200) g ON CONFLICT DO NOTHING;
    INSERT INTO public.student_enrollments (id, school_id, student_id, category_id)
      SELECT ('b0000000-0000-4000-8002-' || lpad((g * 10 + c)::text, 12, '0'))::uuid, 'b0000000-0000-4000-8000-000000000001',
             ('b0000000-0000-4000-8001-' || lpad(g::text, 12, '0'))::uuid,
             CASE c WHEN 1 THEN 'b0000000-0000-4000-8000-0000000000d1'::uuid ELSE 'b0000000-0000-4000-8000-0000000000d2'::uuid END
      FROM generate_series(1, 200) g, generate_series(1, 2) c ON CONFLICT DO NOTHING;
    COMMIT;)SQL"));
}

struct Figures {
  double rps = 0, median_ms = 0, p99_ms = 0;
};

// The latencies of one path over its rounds, and the time its rounds took.
struct Samples {
  std::vector<double> latencies_ms;
  double seconds = 0;
  // Sorts the latencies in place, since the median and p99 are read by position. Needs at least
  // one latency, or there is no position to read.
  Figures figures() {
    std::sort(latencies_ms.begin(), latencies_ms.end());
    const auto& all = latencies_ms;
    Figures f;
    // Divides by elapsed time, not by the sum of latencies: the clients overlap, so that sum would
    // grow with the number of threads.
    f.rps = all.size() / seconds;
    f.median_ms = all[all.size() / 2];
    // With the default 2000 latencies this is index 1980, which leaves 19 slower ones above it.
    f.p99_ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return f;
  }
};

// One round: `threads` clients, each with its own connection, sending `per_thread` requests.
template <typename Request>
void measure(int threads, int per_thread, Request& request, Samples& into) {
  // One list per client, all created before the first thread starts, so each thread appends to its
  // own list and no lock is needed.
  std::vector<std::vector<double>> latencies(threads);
  std::vector<std::thread> workers;
  const auto start = Clock::now();
  for (int t = 0; t < threads; ++t) {
    // The thread number is captured by value because the loop changes t while earlier threads
    // still run. The rest is captured by reference, which holds because the threads are joined
    // before this function returns.
    workers.emplace_back([&, t] {
      // Made inside the thread, so an HTTP client is not shared between threads. The request
      // object itself is shared, so its run() must not change its members.
      auto state = request.make_state();
      for (int i = 0; i < 20; ++i) request.run(state);  // warm-up, not counted
      for (int i = 0; i < per_thread; ++i) {
        const auto begin = Clock::now();
        request.run(state);
        latencies[t].push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
      }
    });
  }
  // The join has to come before the lists are read; until then the threads may still be appending.
  for (auto& w : workers) w.join();
  into.seconds += std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& l : latencies) into.latencies_ms.insert(into.latencies_ms.end(), l.begin(), l.end());
}

struct GatewayRequest {
  // main() fills this struct by position: CA file, anonymous key, token, then port. The three
  // strings have the same type, so the compiler would not notice a changed order.
  std::string ca, anon_key, token;
  int port;
  // The client checks the server's certificate against the given CA, so that certificate must be
  // valid for localhost. Keep-alive lets the requests of one round share a connection instead of
  // paying for a TLS handshake each time, and no-delay stops small writes from waiting to be
  // merged.
  std::unique_ptr<httplib::SSLClient> make_state() {
    auto client = std::make_unique<httplib::SSLClient>("localhost", port);
    client->set_ca_cert_path(ca.c_str());
    client->enable_server_certificate_verification(true);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    return client;
  }
  void run(std::unique_ptr<httplib::SSLClient>& client) {
    httplib::Headers headers = {{"apikey", anon_key}, {"Authorization", "Bearer " + token}};
    auto res = client->Get((std::string("/rest/v1/students?") + kQuery).c_str(), headers);
    // Stops the whole run, because a failed or nearly empty answer would be quick and flatter the
    // figures. An empty list, for example, is the two bytes [] and falls under the 100-byte floor.
    // The code -1 means that no response came at all.
    if (!res || res->status != 200 || res->body.size() < 100) {
      std::fprintf(stderr, "gateway request failed (%d)\n", res ? res->status : -1);
      std::exit(1);
    }
  }
};

struct DirectRequest {
  // Borrowed pointers: both objects live in main() and outlast the threads, which measure() joins
  // before it returns.
  db::Pool* pool;
  const rest::Plan* plan;
  std::string claims;
  // measure() wants a state per thread, but here the transaction is handed the pool on each run,
  // so a dummy number stands in.
  int make_state() { return 0; }
  void run(int&) {
    // The gateway's own transaction, sent as the gateway sends a read.
    db::Transaction tx(*pool, db::Role::authenticated, claims, true);
    auto r = tx.exec_then_commit(plan->sql, plan->params);
    // The same 100-byte floor as on the gateway path, applied to the third column of the first
    // row.
    if (r.value(0, 2).size() < 100) {
      std::fprintf(stderr, "direct query answered too little\n");
      std::exit(1);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: sarvelin-gateway-bench BACKEND_ENV GATEWAY_JSON [THREADS] [REQUESTS_PER_THREAD]\n");
    return 2;
  }
  const auto env = read_env(argv[1]);
  const Config config = load_config(argv[2]);
  // Defaults are 4 clients and 500 requests for each. An argument that is not a number makes
  // std::stoi throw, which ends the program.
  const int threads = argc > 3 ? std::stoi(argv[3]) : 4;
  const int per_thread = argc > 4 ? std::stoi(argv[4]) : 500;
  // Must come before the measuring: the token's user and session, and the students being listed,
  // are rows written here.
  seed(config);

  const long long now = http::now_seconds();
  // These claims serve both paths, signed into the token for the gateway and passed as JSON to the
  // direct transaction, so both read as the same user. The session id must match the one in
  // seed(), and an hour of validity has to cover the whole run.
  const nlohmann::json claims = {{"sub", kAuthUser}, {"role", "authenticated"}, {"aud", "authenticated"},
                                 {"iat", now}, {"exp", now + 3600}, {"email", "bench@bench.sarvelin.ro"},
                                 {"session_id", "b0000000-0000-4000-8000-0000000000e1"}};
  // Signed with the secret from the gateway's own configuration, so the run needs no sign-in
  // request first.
  const std::string token = jwt::sign(claims, config.read_secret("jwt_secret"));

  db::Pool pool(config.connection_string(), db::PoolSettings{threads, threads});
  db::SchemaCache cache;
  {
    // The block gives the connection back to the pool once the schema is loaded; held longer, it
    // would be missing while the clients run.
    auto lease = pool.acquire();
    cache = db::SchemaCache::load(*lease);
  }
  rest::QueryParams params;
  httplib::Params parsed;
  // httplib's Params is a multimap, so the pairs come out sorted by name rather than in the order
  // of the URL, with repeated names kept.
  httplib::detail::parse_query_text(kQuery, parsed);
  for (const auto& [k, v] : parsed) params.emplace_back(k, v);
  // Planned once, before the clock starts. The direct path therefore pays for no parsing or
  // planning, and the ratio shows what the gateway adds around the same SQL.
  const rest::Plan plan = rest::plan_read(cache, "students", rest::parse_read_query(params), {});

  GatewayRequest through_gateway{env.at("BACKEND_CA"), env.at("BACKEND_ANON_KEY"), token, config.port};
  DirectRequest direct{&pool, &plan, claims.dump()};
  // The two paths take turns, so that a change in the machine's load falls on both.
  constexpr int kRounds = 5;
  Samples gateway_samples, direct_samples;
  const std::string load_before = load_average();
  for (int round = 0; round < kRounds; ++round) {
    // The requests are split over the rounds: 500 become 100 per client and round, or 2000 per
    // path with 4 clients. Fewer than 5 would divide to zero, so at least one is sent and
    // figures() has something to read.
    measure(threads, std::max(1, per_thread / kRounds), through_gateway, gateway_samples);
    measure(threads, std::max(1, per_thread / kRounds), direct, direct_samples);
  }
  const std::string load_after = load_average();
  const Figures g = gateway_samples.figures();
  const Figures d = direct_samples.figures();

  std::printf("list read, 50 students with their enrolments embedded; %d threads x %d requests; load average %s -> %s\n",
              threads, per_thread, load_before.c_str(), load_after.c_str());
  std::printf("%-10s %12s %12s %12s\n", "path", "requests/s", "median ms", "p99 ms");
  std::printf("%-10s %12.0f %12.3f %12.3f\n", "gateway", g.rps, g.median_ms, g.p99_ms);
  std::printf("%-10s %12.0f %12.3f %12.3f\n", "libpq", d.rps, d.median_ms, d.p99_ms);
  // The gateway's figure over libpq's. A slower gateway shows below 1 for requests and above 1 for
  // latency: 2000 against 4000 requests per second prints 0.50, and 3 ms against 1.5 ms prints
  // 2.00.
  std::printf("%-10s %12.2f %12.2f %12.2f\n", "ratio", g.rps / d.rps, g.median_ms / d.median_ms, g.p99_ms / d.p99_ms);
  return 0;
}
