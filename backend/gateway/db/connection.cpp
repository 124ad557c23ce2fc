#include "db/connection.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/log.hpp"

namespace gateway::db {

namespace {
// What a client is told when the database cannot be reached: never its
// address, port or socket path (those go to the log).
constexpr const char* kUnreachable = "The database cannot be reached at the moment";
constexpr std::chrono::milliseconds kFirstPause{250}, kLongestPause{4000};

std::string field(const PGresult* r, int code) {
  const char* v = PQresultErrorField(r, code);
  return v ? v : "";
}

void check(PGconn* conn, PGresult* r) {
  const auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
  if (!r) throw DbError("08006", PQerrorMessage(conn), "", "");
  std::string sqlstate = field(r, PG_DIAG_SQLSTATE);
  std::string message = field(r, PG_DIAG_MESSAGE_PRIMARY);
  std::string detail = field(r, PG_DIAG_MESSAGE_DETAIL);
  std::string hint = field(r, PG_DIAG_MESSAGE_HINT);
  if (message.empty()) message = PQerrorMessage(conn);
  PQclear(r);
  throw DbError(sqlstate.empty() ? "08006" : sqlstate, message, detail, hint);
}

std::string one_line(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The pool share a transaction counts against.
std::string caller_of(Role role, const std::string& claims_json) {
  if (role == Role::anon) return "anon";
  if (role == Role::service_role) return "service";
  const auto claims = nlohmann::json::parse(claims_json, nullptr, false);
  if (claims.is_object() && claims.contains("sub") && claims["sub"].is_string())
    return user_caller(claims["sub"].get<std::string>());
  return "authenticated";
}
}  // namespace

DbError unreachable_error() { return DbError("08001", kUnreachable, "", ""); }

Connection::Connection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
  if (PQstatus(conn_) != CONNECTION_OK) {
    const std::string message = one_line(PQerrorMessage(conn_));
    PQfinish(conn_);
    log_error("database connection failed: " + message);
    throw unreachable_error();
  }
  PQsetClientEncoding(conn_, "UTF8");
}

Connection::~Connection() { PQfinish(conn_); }

Result Connection::exec(const std::string& sql, const std::vector<Param>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  PGresult* r = PQexecParams(conn_, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
  check(conn_, r);
  return Result(r);
}

void Connection::exec_script(const std::string& sql) {
  PGresult* r = PQexec(conn_, sql.c_str());
  check(conn_, r);
  PQclear(r);
}

std::string Connection::quote_literal(std::string_view value) {
  char* q = PQescapeLiteral(conn_, value.data(), value.size());
  if (!q) throw DbError("22021", PQerrorMessage(conn_), "", "");
  std::string out(q);
  PQfreemem(q);
  return out;
}

bool Connection::healthy() const {
  return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE;
}

bool Connection::settle() {
  if (PQstatus(conn_) != CONNECTION_OK) return false;
  if (PQtransactionStatus(conn_) != PQTRANS_IDLE) PQclear(PQexec(conn_, "ROLLBACK"));
  return healthy();
}

Pool::Pool(std::string conninfo, PoolSettings settings) : conninfo_(std::move(conninfo)), settings_(settings) {
  settings_.size = std::max(1, settings_.size);
  if (settings_.per_caller <= 0) settings_.per_caller = std::max(2, settings_.size / 3);
  settings_.per_caller = std::min(settings_.per_caller, settings_.size);
}

Pool::Lease::~Lease() {
  if (pool_ && conn_) pool_->give_back(std::move(conn_), caller_);
}

Pool::Lease Pool::acquire(const std::string& caller, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  std::unique_ptr<Connection> conn;
  const auto busy = busy_.find(caller);
  if (!waiting_.count(caller) && (busy == busy_.end() || busy->second < settings_.per_caller) && has_room()) {
    ++busy_[caller];
    if (!idle_.empty()) {
      conn = std::move(idle_.back());
      idle_.pop_back();
    } else {
      ++created_;
    }
  } else {
    Waiter me;
    me.caller = caller;
    auto& queue = waiting_[caller];
    queue.push_back(&me);
    if (queue.size() == 1) turns_.push_back(caller);
    hand_out();
    if (!granted_.wait_for(lock, wait, [&] { return me.granted; })) {
      auto& mine = waiting_[caller];
      mine.erase(std::find(mine.begin(), mine.end(), &me));
      if (mine.empty()) {
        waiting_.erase(caller);
        turns_.erase(std::find(turns_.begin(), turns_.end(), caller));
      }
      throw DbError("08000", "no database connection became free in time", "", "");
    }
    conn = std::move(me.conn);
  }
  lock.unlock();
  if (!conn) {
    try {
      conn = connect();
    } catch (...) {
      std::lock_guard relock(mutex_);
      --created_;
      leave(caller);
      hand_out();
      throw;
    }
  }
  return Lease(*this, std::move(conn), caller);
}

std::unique_ptr<Connection> Pool::connect() {
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    if (backoff_.count() > 0) {
      // The last attempt failed: one new attempt per pause, the others fail at once.
      if (now < next_attempt_) throw unreachable_error();
      next_attempt_ = now + backoff_;
    }
  }
  try {
    auto c = std::make_unique<Connection>(conninfo_);
    std::lock_guard lock(mutex_);
    if (backoff_.count() > 0) log_info("database reachable again");
    backoff_ = std::chrono::milliseconds(0);
    return c;
  } catch (const DbError&) {
    std::lock_guard lock(mutex_);
    backoff_ = backoff_.count() == 0 ? kFirstPause : std::min(backoff_ * 2, kLongestPause);
    next_attempt_ = std::chrono::steady_clock::now() + backoff_;
    throw;
  }
}

void Pool::give_back(std::unique_ptr<Connection> c, const std::string& caller) {
  const bool reusable = c->settle();
  std::lock_guard lock(mutex_);
  if (reusable) {
    idle_.push_back(std::move(c));
  } else {
    --created_;  // a broken connection is replaced lazily, under the back-off
  }
  leave(caller);
  hand_out();
}

void Pool::leave(const std::string& caller) {
  auto it = busy_.find(caller);
  if (it != busy_.end() && --it->second <= 0) busy_.erase(it);
}

void Pool::hand_out() {
  bool any = false;
  std::size_t passed = 0;  // callers skipped in a row because their share is in use
  while (has_room() && !turns_.empty() && passed < turns_.size()) {
    const std::string caller = turns_.front();
    turns_.pop_front();
    auto busy = busy_.find(caller);
    if (busy != busy_.end() && busy->second >= settings_.per_caller) {
      turns_.push_back(caller);
      ++passed;
      continue;
    }
    auto& queue = waiting_[caller];
    Waiter* next = queue.front();
    queue.pop_front();
    ++busy_[caller];
    if (!idle_.empty()) {
      next->conn = std::move(idle_.back());
      idle_.pop_back();
    } else {
      ++created_;
    }
    next->granted = true;
    any = true;
    passed = 0;
    if (queue.empty()) waiting_.erase(caller);
    else turns_.push_back(caller);
  }
  if (any) granted_.notify_all();
}

const char* role_name(Role r) {
  switch (r) {
    case Role::anon: return "anon";
    case Role::authenticated: return "authenticated";
    case Role::service_role: return "service_role";
  }
  return "anon";
}

std::string user_caller(const std::string& user_id) { return "user:" + user_id; }

Transaction::Transaction(Pool& pool, Role role, const std::string& claims_json, bool read_only, std::string caller) {
  if (caller.empty()) caller = caller_of(role, claims_json);
  // A runaway statement ends in time for an interactive answer instead of
  // holding a pooled connection.
  std::string script = read_only ? "BEGIN READ ONLY;" : "BEGIN;";
  script += "SET LOCAL statement_timeout = '" + std::to_string(pool.statement_timeout().count()) + "ms';";
  for (int attempt = 1;; ++attempt) {
    lease_.emplace(pool.acquire(caller));
    try {
      (*lease_)->exec_script(script + "SELECT set_config('role', '" + std::string(role_name(role)) + "', true), "
                             "set_config('request.jwt.claims', " + (*lease_)->quote_literal(claims_json) + ", true);");
      return;
    } catch (const DbError&) {
      // A pooled connection the database dropped while idle (a restart)
      // fails at once; nothing ran yet, so one fresh connection is tried.
      const bool dropped = PQstatus((*lease_)->raw()) != CONNECTION_OK;
      lease_.reset();
      if (!dropped || attempt == 2) throw;
    }
  }
}

Transaction::~Transaction() {
  if (open_ && lease_) {
    try {
      (*lease_)->exec_script("ROLLBACK");
    } catch (...) {
    }
  }
}

void Transaction::set_role(Role role) {
  (*lease_)->exec_script("SELECT set_config('role', '" + std::string(role_name(role)) + "', true)");
}

void Transaction::commit() {
  (*lease_)->exec_script("COMMIT");
  open_ = false;
}

}  // namespace gateway::db
