#include "db/connection.hpp"

namespace gateway::db {

namespace {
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
}  // namespace

Connection::Connection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
  if (PQstatus(conn_) != CONNECTION_OK) {
    std::string message = PQerrorMessage(conn_);
    PQfinish(conn_);
    throw DbError("08001", "database connection failed: " + message, "", "");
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

void Connection::reset() {
  if (PQstatus(conn_) != CONNECTION_OK) {
    PQreset(conn_);
  } else if (PQtransactionStatus(conn_) != PQTRANS_IDLE) {
    PGresult* r = PQexec(conn_, "ROLLBACK");
    PQclear(r);
  }
}

Pool::Pool(std::string conninfo, int size) : conninfo_(std::move(conninfo)), size_(size) {}

Pool::Lease::~Lease() {
  if (pool_ && conn_) pool_->give_back(std::move(conn_));
}

Pool::Lease Pool::acquire(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (idle_.empty() && created_ < size_) {
    ++created_;
    lock.unlock();
    try {
      return Lease(*this, std::make_unique<Connection>(conninfo_));
    } catch (...) {
      std::lock_guard relock(mutex_);
      --created_;
      available_.notify_one();
      throw;
    }
  }
  if (!available_.wait_for(lock, wait, [&] { return !idle_.empty(); }))
    throw DbError("08000", "no database connection became free in time", "", "");
  auto c = std::move(idle_.back());
  idle_.pop_back();
  return Lease(*this, std::move(c));
}

void Pool::give_back(std::unique_ptr<Connection> c) {
  if (!c->healthy()) c->reset();
  std::lock_guard lock(mutex_);
  if (c->healthy()) {
    idle_.push_back(std::move(c));
  } else {
    --created_;
  }
  available_.notify_one();
}

const char* role_name(Role r) {
  switch (r) {
    case Role::anon: return "anon";
    case Role::authenticated: return "authenticated";
    case Role::service_role: return "service_role";
  }
  return "anon";
}

Transaction::Transaction(Pool& pool, Role role, const std::string& claims_json, bool read_only)
    : lease_(pool.acquire()) {
  std::string script = read_only ? "BEGIN READ ONLY;" : "BEGIN;";
  script += "SELECT set_config('role', '" + std::string(role_name(role)) + "', true), "
            "set_config('request.jwt.claims', " + lease_->quote_literal(claims_json) + ", true);";
  lease_->exec_script(script);
}

Transaction::~Transaction() {
  if (open_) {
    try {
      lease_->exec_script("ROLLBACK");
    } catch (...) {
    }
  }
}

void Transaction::set_role(Role role) {
  lease_->exec_script("SELECT set_config('role', '" + std::string(role_name(role)) + "', true)");
}

void Transaction::commit() {
  lease_->exec_script("COMMIT");
  open_ = false;
}

}  // namespace gateway::db
