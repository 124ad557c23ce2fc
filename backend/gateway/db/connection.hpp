#pragma once
// libpq connections: text-format parameterised queries, errors as DbError
// carrying the SQLSTATE, and a fixed-size pool with one transaction per lease.
#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gateway::db {

using Param = std::optional<std::string>;

struct DbError : std::runtime_error {
  std::string sqlstate, detail, hint;
  DbError(std::string sqlstate_, const std::string& message, std::string detail_, std::string hint_)
      : std::runtime_error(message), sqlstate(std::move(sqlstate_)), detail(std::move(detail_)), hint(std::move(hint_)) {}
};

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

class Connection {
 public:
  explicit Connection(const std::string& conninfo);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Result exec(const std::string& sql, const std::vector<Param>& params = {});
  // Several statements without parameters in one round trip.
  void exec_script(const std::string& sql);
  std::string quote_literal(std::string_view value);
  bool healthy() const;
  void reset();
  PGconn* raw() { return conn_; }

 private:
  PGconn* conn_;
};

class Pool {
 public:
  Pool(std::string conninfo, int size);

  class Lease {
   public:
    Lease(Pool& pool, std::unique_ptr<Connection> c) : pool_(&pool), conn_(std::move(c)) {}
    Lease(Lease&& other) noexcept = default;
    ~Lease();
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }

   private:
    Pool* pool_;
    std::unique_ptr<Connection> conn_;
  };

  // Waits up to `wait` for a free connection; throws DbError 08000 when none frees up.
  Lease acquire(std::chrono::milliseconds wait = std::chrono::seconds(10));
  const std::string& conninfo() const { return conninfo_; }

 private:
  void give_back(std::unique_ptr<Connection> c);
  std::string conninfo_;
  std::mutex mutex_;
  std::condition_variable available_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int size_, created_ = 0;
};

// The database role a request runs as, chosen from its verified token.
enum class Role { anon, authenticated, service_role };
const char* role_name(Role r);

// One request's transaction: BEGIN, the role and the JWT claims for the
// policies, then statements; rolled back unless committed.
class Transaction {
 public:
  Transaction(Pool& pool, Role role, const std::string& claims_json, bool read_only = false);
  ~Transaction();
  Result exec(const std::string& sql, const std::vector<Param>& params = {}) { return lease_->exec(sql, params); }
  // Switch the role for the following statements (auth and storage work as service_role).
  void set_role(Role role);
  void commit();

 private:
  Pool::Lease lease_;
  bool open_ = true;
};

}  // namespace gateway::db
