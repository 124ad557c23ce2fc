#pragma once
// libpq connections: text-format parameterised queries, errors as DbError
// carrying the SQLSTATE, and a fixed-size pool with one transaction per lease.
#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gateway::db {

using Param = std::optional<std::string>;

struct DbError : std::runtime_error {
  std::string sqlstate, detail, hint;
  DbError(std::string sqlstate_, const std::string& message, std::string detail_, std::string hint_)
      : std::runtime_error(message), sqlstate(std::move(sqlstate_)), detail(std::move(detail_)), hint(std::move(hint_)) {}
};

// 08001 with a message that names no address, port or socket.
DbError unreachable_error();

class Result {
 public:
  explicit Result(PGresult* r) : result_(r, &PQclear) {}
  int rows() const { return PQntuples(result_.get()); }
  bool is_null(int row, int col) const { return PQgetisnull(result_.get(), row, col); }
  std::string_view value(int row, int col) const {
    return {PQgetvalue(result_.get(), row, col), std::size_t(PQgetlength(result_.get(), row, col))};
  }
  std::string text(int row, int col) const { return std::string(value(row, col)); }

 private:
  std::unique_ptr<PGresult, decltype(&PQclear)> result_;
};

// One statement with its bound parameters.
struct Statement {
  std::string sql;
  std::vector<Param> params;
};

class Connection {
 public:
  explicit Connection(const std::string& conninfo);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Result exec(const std::string& sql, const std::vector<Param>& params = {});
  // Several statements without parameters in one round trip.
  void exec_script(const std::string& sql);
  // Parameterised statements sent together, answered in one round trip (plus
  // one for the answers of the first `answered_first` statements, which the
  // database sends before it runs the rest). Each statement's result in
  // order; after a failure the rest are skipped and the first failure is
  // thrown once all answers are read. `answered`: how many results came back
  // before an exception (0: the database ran none of the statements).
  std::vector<Result> exec_together(const std::vector<Statement>& statements, std::size_t answered_first,
                                    std::size_t& answered);
  std::string quote_literal(std::string_view value);
  bool healthy() const;
  // Ends an open transaction; false when the connection is not fit for reuse.
  bool settle();
  PGconn* raw() { return conn_; }

 private:
  PGconn* conn_;
};

// A fixed number of connections shared fairly between callers (a user, the
// anonymous public, the gateway's own service work): one caller holds at most
// its share at once, and when the pool is busy, freed connections go to the
// waiting callers in turn, so one caller's slow requests only ever slow that
// caller. While the database cannot be reached, new connections are tried
// with a growing pause instead of on every request.
struct PoolSettings {
  int size = 12;
  int per_caller = 0;  // 0: a third of the pool, at least 2
  std::chrono::milliseconds statement_timeout{8000};
};

class Pool {
 public:
  Pool(std::string conninfo, PoolSettings settings);

  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Connection> c, std::string caller)
        : pool_(&pool), conn_(std::move(c)), caller_(std::move(caller)) {}
    Lease(Lease&& other) noexcept = default;
    ~Lease();
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }

   private:
    Pool* pool_;
    std::unique_ptr<Connection> conn_;
    std::string caller_;
  };

  // Waits up to `wait` for a connection within the caller's share; throws
  // DbError 08000 when none frees up, 08001 when the database is unreachable.
  Lease acquire(const std::string& caller = "service", std::chrono::milliseconds wait = std::chrono::seconds(10));
  const std::string& conninfo() const { return conninfo_; }
  std::chrono::milliseconds statement_timeout() const { return settings_.statement_timeout; }
  int per_caller() const { return settings_.per_caller; }

 private:
  struct Waiter {
    std::string caller;
    bool granted = false;
    std::unique_ptr<Connection> conn;  // empty when granted: the waiter opens a new one
  };
  void give_back(std::unique_ptr<Connection> c, const std::string& caller);
  bool has_room() const { return !idle_.empty() || created_ < settings_.size; }
  void hand_out();                         // with mutex_ held
  void leave(const std::string& caller);   // with mutex_ held
  std::unique_ptr<Connection> connect();

  std::string conninfo_;
  PoolSettings settings_;
  std::mutex mutex_;
  std::condition_variable granted_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int created_ = 0;
  std::unordered_map<std::string, int> busy_;  // leases held per caller
  std::unordered_map<std::string, std::deque<Waiter*>> waiting_;
  std::deque<std::string> turns_;  // callers with waiters, in serving order
  std::chrono::steady_clock::time_point next_attempt_{};
  std::chrono::milliseconds backoff_{0};
};

// The database role a request runs as, chosen from its verified token.
enum class Role { anon, authenticated, service_role };
const char* role_name(Role r);

// The pool share of a user's requests.
std::string user_caller(const std::string& user_id);

// One request's transaction: BEGIN, the statement timeout, the role and the
// JWT claims for the policies, then statements; rolled back unless committed.
// The pool share is the caller's: the token's `sub`, else the role.
// The opening statements travel with the first statement of the transaction
// (one round trip instead of two), and a read-only transaction's commit with
// its statement (exec_then_commit), so a read is one round trip.
class Transaction {
 public:
  // `caller`: the pool share to count against, when not the claims' own.
  Transaction(Pool& pool, Role role, const std::string& claims_json, bool read_only = false, std::string caller = {});
  ~Transaction();
  Result exec(const std::string& sql, const std::vector<Param>& params = {});
  // The transaction's last statement and its commit, sent together. Only for
  // read-only transactions (a write is committed after its result is checked).
  Result exec_then_commit(const std::string& sql, const std::vector<Param>& params = {});
  // Switch the role for the following statements (auth and storage work as service_role).
  void set_role(Role role);
  void commit();

 private:
  std::vector<Result> send(std::vector<Statement> statements);

  Pool* pool_;
  std::string caller_;
  std::vector<Statement> opening_;  // sent with the first statement, then cleared
  bool read_only_;
  std::optional<Pool::Lease> lease_;
  bool open_ = true;
};

}  // namespace gateway::db
