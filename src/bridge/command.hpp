// What a native command is: a name, its argument object, and an answer that is
// either a JSON value or an error text.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/json.hpp"
#include "core/json_reader.hpp"

namespace sarvelin::app {
struct AppEnv;
}

namespace sarvelin::bridge {

// Thrown by a command body; its text is the command's error answer as the page
// receives it, e.g. "Failed to write temporary HTML file: No space left on device".
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CommandOutcome {
  bool ok = true;
  Json value;         // the answer when ok
  std::string error;  // the error text otherwise

  static CommandOutcome success(Json v) { return {true, std::move(v), {}}; }
  static CommandOutcome failure(std::string e) { return {false, nullptr, std::move(e)}; }
};

// Delivers the one answer of an invocation. Called exactly once, from any thread.
using Responder = std::function<void(CommandOutcome)>;

// The camelCase argument object of one invocation, read key by key.
class Args {
 public:
  Args(std::string command, Json object) : command_(std::move(command)), object_(std::move(object)) {}

  // T may be std::optional<U>: an absent key or null then gives nullopt.
  // Failures read "invalid args `key` for command `name`: ..." as the page expects.
  template <class T>
  T get(std::string_view key) const {
    const Json* value = find(key);
    if (value == nullptr) {
      if constexpr (json_reader::is_optional_v<T>) {
        return std::nullopt;
      } else {
        throw CommandError(wrap(key, "command " + command_ + " missing required key " + std::string(key)));
      }
    }
    try {
      return json_reader::read<T>(*value);
    } catch (const json_reader::ReadError& e) {
      throw CommandError(wrap(key, e.what()));
    }
  }

  const std::string& command() const { return command_; }
  const Json& raw() const { return object_; }

 private:
  const Json* find(std::string_view key) const;
  std::string wrap(std::string_view key, const std::string& inner) const;

  std::string command_;
  Json object_;
};

// A command body: reads its arguments, does its work, answers JSON or throws
// CommandError. Bodies never write to the page otherwise.
using CommandBody = std::function<Json(const Args&, const app::AppEnv&)>;

enum class Runs { Task, AtOnce };

// Whether a command makes, converts or saves a document: closing the window
// while one is queued or running asks the user first.
enum class Work { Other, Document };

struct CommandSpec {
  std::string_view name;
  Runs runs;
  CommandBody body;
  Work work = Work::Other;
};

}  // namespace sarvelin::bridge
