// The one JSON record reader of the native side.
//
// Records and command arguments arrive from the page as JSON; every record is
// read through this reader so that every command reports a bad value with the
// same wording: "missing field `x`", "invalid type: integer `5`, expected a
// string", "invalid length 3, expected struct X with 43 elements".
//
// A record type declares its fields once:
//
//   struct VehicleData {
//     std::string id;
//     std::optional<std::string> plate;
//     static const json_reader::RecordSchema<VehicleData>& schema();
//   };
//   const json_reader::RecordSchema<VehicleData>& VehicleData::schema() {
//     static const auto s = json_reader::RecordSchema<VehicleData>("VehicleData")
//                               .field("id", &VehicleData::id)
//                               .field("plate", &VehicleData::plate);
//     return s;
//   }
//
// and is then read with json_reader::read<VehicleData>(value), in object form
// (by key, in the order the keys arrive) or array form (by position).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json.hpp"

namespace sarvelin::json_reader {

class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a value that was not wanted is named in messages: "null",
// "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"",
// "sequence", "map".
std::string describe_unexpected(const Json& value);

[[noreturn]] void fail_invalid_type(const Json& value, std::string_view expected);
[[noreturn]] void fail_invalid_value(const Json& value, std::string_view expected);
[[noreturn]] void fail_missing_field(std::string_view field);
[[noreturn]] void fail_invalid_length(std::size_t length, std::string_view expected);

template <class T, class = void>
struct Reader;

template <class T>
T read(const Json& value) {
  return Reader<T>::read(value);
}

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
inline constexpr bool is_optional_v = is_optional<T>::value;

template <>
struct Reader<std::string> {
  static std::string read(const Json& value) {
    if (!value.is_string()) fail_invalid_type(value, "a string");
    return value.get<std::string>();
  }
};

template <>
struct Reader<bool> {
  static bool read(const Json& value) {
    if (!value.is_boolean()) fail_invalid_type(value, "a boolean");
    return value.get<bool>();
  }
};

template <>
struct Reader<double> {
  static double read(const Json& value) {
    if (!value.is_number()) fail_invalid_type(value, "f64");
    return value.get<double>();
  }
};

namespace detail {
template <class Int>
constexpr std::string_view int_name() {
  if constexpr (std::is_same_v<Int, std::int32_t>) return "i32";
  if constexpr (std::is_same_v<Int, std::int64_t>) return "i64";
  if constexpr (std::is_same_v<Int, std::uint32_t>) return "u32";
  if constexpr (std::is_same_v<Int, std::uint64_t>) return "u64";
  if constexpr (std::is_same_v<Int, std::uint8_t>) return "u8";
  if constexpr (std::is_same_v<Int, std::uint16_t>) return "u16";
  if constexpr (std::is_same_v<Int, std::int16_t>) return "i16";
  return "an integer";
}
}  // namespace detail

template <class Int>
struct Reader<Int, std::enable_if_t<std::is_integral_v<Int> && !std::is_same_v<Int, bool>>> {
  static Int read(const Json& value) {
    constexpr auto name = detail::int_name<Int>();
    if (value.is_number_unsigned()) {
      auto v = value.get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) fail_invalid_value(value, name);
      return static_cast<Int>(v);
    }
    if (value.is_number_integer()) {
      auto v = value.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<Int>) {
        if (v < 0) fail_invalid_value(value, name);
      } else {
        if (v < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
            v > static_cast<std::int64_t>(std::numeric_limits<Int>::max()))
          fail_invalid_value(value, name);
      }
      return static_cast<Int>(v);
    }
    fail_invalid_type(value, name);
  }
};

// A text that names a file or folder, or a path below one, as the commands
// get it for ids and names: refused when it is empty, holds a NUL character
// (the system would cut the name there) or names no entry at all ("." and
// its kin such as "./"). Whether the name stays inside its folder is each
// command's own check.
struct PathText {
  std::string text;
};

template <>
struct Reader<PathText> {
  static PathText read(const Json& value);
};

// Absent or null is "not given"; anything else is read as T.
template <class T>
struct Reader<std::optional<T>> {
  static std::optional<T> read(const Json& value) {
    if (value.is_null()) return std::nullopt;
    return Reader<T>::read(value);
  }
};

template <class T>
struct Reader<std::vector<T>> {
  static std::vector<T> read(const Json& value) {
    if (!value.is_array()) fail_invalid_type(value, "a sequence");
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& item : value) out.push_back(Reader<T>::read(item));
    return out;
  }
};

// A JSON object of text keys, each value read as T.
template <class T>
struct Reader<std::map<std::string, T>> {
  static std::map<std::string, T> read(const Json& value) {
    if (!value.is_object()) fail_invalid_type(value, "a map");
    std::map<std::string, T> out;
    for (auto it = value.begin(); it != value.end(); ++it) out.emplace(it.key(), Reader<T>::read(it.value()));
    return out;
  }
};

// Any JSON value, taken as it stands (for free-form maps such as field mappings).
template <>
struct Reader<Json> {
  static Json read(const Json& value) { return value; }
};

template <class Record>
class RecordSchema {
 public:
  explicit RecordSchema(std::string struct_name) : name_(std::move(struct_name)) {}

  // A member of type std::optional<...> may be absent or null; any other
  // member is required.
  template <class T>
  RecordSchema& field(std::string key, T Record::*member) {
    fields_.push_back(Field{std::move(key), !is_optional_v<T>,
                            [member](Record& r, const Json& v) { r.*member = Reader<T>::read(v); }});
    return *this;
  }

  // A required-typed member that keeps its default when the key is absent.
  template <class T>
  RecordSchema& defaulted(std::string key, T Record::*member) {
    fields_.push_back(Field{std::move(key), false,
                            [member](Record& r, const Json& v) { r.*member = Reader<T>::read(v); }});
    return *this;
  }

  Record read(const Json& value) const {
    if (value.is_object()) return read_object(value);
    if (value.is_array()) return read_array(value);
    fail_invalid_type(value, "struct " + name_);
  }

  const std::string& name() const { return name_; }

 private:
  struct Field {
    std::string key;
    bool required;
    std::function<void(Record&, const Json&)> assign;
  };

  Record read_object(const Json& object) const {
    Record record{};
    std::vector<bool> seen(fields_.size(), false);
    for (auto it = object.begin(); it != object.end(); ++it) {
      for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].key == it.key()) {
          fields_[i].assign(record, it.value());
          seen[i] = true;
          break;
        }
      }
    }
    for (std::size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].required && !seen[i]) fail_missing_field(fields_[i].key);
    return record;
  }

  Record read_array(const Json& array) const {
    Record record{};
    const std::size_t n = array.size();
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (i >= n)
        fail_invalid_length(n, "struct " + name_ + " with " + std::to_string(fields_.size()) +
                                   (fields_.size() == 1 ? " element" : " elements"));
      fields_[i].assign(record, array[i]);
    }
    if (n > fields_.size()) fail_invalid_length(n, "fewer elements in array");
    return record;
  }

  std::string name_;
  std::vector<Field> fields_;
};

// A record type R is readable once it declares `static const RecordSchema<R>& schema();`.
template <class R>
struct Reader<R, std::void_t<decltype(R::schema())>> {
  static R read(const Json& value) { return R::schema().read(value); }
};

}  // namespace sarvelin::json_reader
