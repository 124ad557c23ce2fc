#pragma once
// What the gateway knows of the exposed schema (`public`): tables and views
// with their columns, keys and foreign keys, and the functions callable as
// RPC. Every identifier of a request is checked here before it is quoted.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gateway::db {

class Connection;

struct Column {
  std::string name;
  std::string type;  // format_type() text
};

struct ForeignKey {
  std::string name;
  std::string table;
  std::vector<std::string> columns;
  std::string ref_table;
  std::vector<std::string> ref_columns;
};

struct Table {
  std::string name;
  std::vector<Column> columns;
  std::vector<std::string> primary_key;
  std::vector<std::vector<std::string>> unique_keys;  // primary key included

  const Column* column(const std::string& name) const;
  bool is_unique(const std::vector<std::string>& cols) const;
};

struct FunctionArg {
  std::string name;
  std::string type;
  bool has_default = false;
};

struct Function {
  std::string name;
  std::vector<FunctionArg> args;   // input arguments, in order
  std::vector<Column> out_columns; // RETURNS TABLE / OUT columns
  std::string return_type;
  std::optional<std::string> return_table;  // returns a table's row type
  bool returns_set = false;
  bool returns_void = false;
  bool returns_scalar = false;
};

class SchemaCache {
 public:
  const Table* table(const std::string& name) const;
  std::vector<const Function*> functions(const std::string& name) const;
  const std::vector<ForeignKey>& foreign_keys() const { return foreign_keys_; }

  void add_table(Table t) { tables_[t.name] = std::move(t); }
  void add_foreign_key(ForeignKey fk) { foreign_keys_.push_back(std::move(fk)); }
  void add_function(Function f) { functions_.emplace(f.name, std::move(f)); }

  static SchemaCache load(Connection& conn);

 private:
  std::map<std::string, Table> tables_;
  std::vector<ForeignKey> foreign_keys_;
  std::multimap<std::string, Function> functions_;
};

}  // namespace gateway::db
