/*
 * Looks argument keys up for Args::get, treating an argument value that is no object as having no
 * keys, and words its errors.
 */
#include "bridge/command.hpp"

namespace sarvelin::bridge {

const Json* Args::find(std::string_view key) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(std::string(key));
  return it == object_.end() ? nullptr : &*it;
}

std::string Args::wrap(std::string_view key, const std::string& inner) const {
  return "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + inner;
}

}  // namespace sarvelin::bridge
