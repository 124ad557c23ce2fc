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

bool succeeded(const PGresult* r) {
  const auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// The error a failed result (or a lost connection, without one) stands for.
DbError failure_of(PGconn* conn, const PGresult* r) {
  if (!r) return DbError("08006", PQerrorMessage(conn), "", "");
  std::string sqlstate = field(r, PG_DIAG_SQLSTATE);
  std::string message = field(r, PG_DIAG_MESSAGE_PRIMARY);
  if (message.empty()) message = PQerrorMessage(conn);
  return DbError(sqlstate.empty() ? "08006" : sqlstate, message, field(r, PG_DIAG_MESSAGE_DETAIL),
                 field(r, PG_DIAG_MESSAGE_HINT));
}

void check(PGconn* conn, PGresult* r) {
  if (succeeded(r)) return;
  DbError error = failure_of(conn, r);
  PQclear(r);
  throw error;
}

std::vector<const char*> values_of(const std::vector<Param>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  return values;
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
  const auto values = values_of(params);
  PGresult* r = PQexecParams(conn_, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
  check(conn_, r);
  return Result(r);
}

void Connection::exec_script(const std::string& sql) {
  PGresult* r = PQexec(conn_, sql.c_str());
  check(conn_, r);
  PQclear(r);
}

std::vector<Result> Connection::exec_together(const std::vector<Statement>& statements, std::size_t answered_first,
                                              std::size_t& answered) {
  answered = 0;
  if (PQenterPipelineMode(conn_) != 1) throw failure_of(conn_, nullptr);
  bool sent = true;
  for (std::size_t i = 0; sent && i < statements.size(); ++i) {
    const auto values = values_of(statements[i].params);
    sent = PQsendQueryParams(conn_, statements[i].sql.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                             nullptr, 0) == 1;
    if (sent && i + 1 == answered_first) sent = PQsendFlushRequest(conn_) == 1;
  }
  if (sent) sent = PQpipelineSync(conn_) == 1;
  std::vector<Result> results;
  std::optional<DbError> failure;
  if (!sent) failure = failure_of(conn_, nullptr);
  // Every answer up to the sync is read, so the connection can carry the next transaction.
  for (std::size_t i = 0; sent && i < statements.size(); ++i) {
    PGresult* r = PQgetResult(conn_);
    if (!r) {  // the connection is gone
      if (!failure) failure = failure_of(conn_, nullptr);
      break;
    }
    if (PQresultStatus(r) != PGRES_PIPELINE_ABORTED) ++answered;
    if (succeeded(r)) {
      results.emplace_back(r);
    } else {
      if (!failure && PQresultStatus(r) != PGRES_PIPELINE_ABORTED) failure = failure_of(conn_, r);
      PQclear(r);
    }
    while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);  // the end of this statement's answer
  }
  if (sent && PQstatus(conn_) == CONNECTION_OK) {
    PGresult* sync = PQgetResult(conn_);
    if (!sync || PQresultStatus(sync) != PGRES_PIPELINE_SYNC) {
      if (!failure) failure = failure_of(conn_, sync);
    }
    if (sync) PQclear(sync);
  }
  // A connection still in pipeline mode is not taken back by the pool (settle).
  PQexitPipelineMode(conn_);
  if (failure) throw *failure;
  return results;
}

std::string Connection::quote_literal(std::string_view value) {
  char* q = PQescapeLiteral(conn_, value.data(), value.size());
  if (!q) throw DbError("22021", PQerrorMessage(conn_), "", "");
  std::string out(q);
  PQfreemem(q);
  return out;
}

bool Connection::healthy() const {
  return PQstatus(conn_) == CONNECTION_OK && PQpipelineStatus(conn_) == PQ_PIPELINE_OFF &&
         PQtransactionStatus(conn_) == PQTRANS_IDLE;
}

bool Connection::settle() {
  if (PQstatus(conn_) != CONNECTION_OK || PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) return false;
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

Transaction::Transaction(Pool& pool, Role role, const std::string& claims_json, bool read_only, std::string caller)
    : pool_(&pool), caller_(caller.empty() ? caller_of(role, claims_json) : std::move(caller)), read_only_(read_only) {
  // A runaway statement ends in time for an interactive answer instead of
  // holding a pooled connection.
  opening_ = {{read_only ? "BEGIN READ ONLY" : "BEGIN", {}},
              {"SELECT set_config('statement_timeout', $1, true), set_config('role', $2, true), "
               "set_config('request.jwt.claims', $3, true)",
               {std::to_string(pool.statement_timeout().count()) + "ms", std::string(role_name(role)), claims_json}}};
  lease_.emplace(pool.acquire(caller_));
}

std::vector<Result> Transaction::send(std::vector<Statement> statements) {
  if (opening_.empty()) {
    std::size_t answered = 0;
    return (*lease_)->exec_together(statements, 0, answered);
  }
  const std::size_t opening = opening_.size();
  statements.insert(statements.begin(), opening_.begin(), opening_.end());
  // A write's opening statements are answered before the rest run: no answer
  // from them means nothing of it ran, which makes a retry safe. A read-only
  // transaction leaves nothing behind whether it ran or not, so its answers
  // all come at once (one wake-up for the whole transaction, not two).
  const std::size_t answered_first = read_only_ ? 0 : opening;
  for (int attempt = 1;; ++attempt) {
    std::size_t answered = 0;
    try {
      auto results = (*lease_)->exec_together(statements, answered_first, answered);
      opening_.clear();
      results.erase(results.begin(), results.begin() + std::ptrdiff_t(opening));
      return results;
    } catch (const DbError&) {
      if (answered > 0) opening_.clear();  // the transaction began (and failed)
      // A pooled connection the database dropped while idle (a restart)
      // fails at once; nothing of a write ran yet (and a read may run again),
      // so one fresh connection is tried.
      const bool dropped = answered == 0 && PQstatus((*lease_)->raw()) != CONNECTION_OK;
      if (!dropped || attempt == 2) throw;
      lease_.reset();
      lease_.emplace(pool_->acquire(caller_));
    }
  }
}

Result Transaction::exec(const std::string& sql, const std::vector<Param>& params) {
  if (opening_.empty()) return (*lease_)->exec(sql, params);
  return std::move(send({{sql, params}}).front());
}

Result Transaction::exec_then_commit(const std::string& sql, const std::vector<Param>& params) {
  if (!read_only_) throw std::logic_error("exec_then_commit is for read-only transactions");
  auto results = send({{sql, params}, {"COMMIT", {}}});
  open_ = false;
  return std::move(results.front());
}

Transaction::~Transaction() {
  if (open_ && lease_ && opening_.empty()) {
    try {
      (*lease_)->exec_script("ROLLBACK");
    } catch (...) {
    }
  }
}

void Transaction::set_role(Role role) { exec("SELECT set_config('role', $1, true)", {std::string(role_name(role))}); }

void Transaction::commit() {
  // A transaction that ran no statement has nothing to commit.
  if (opening_.empty()) (*lease_)->exec_script("COMMIT");
  open_ = false;
}

}  // namespace gateway::db
