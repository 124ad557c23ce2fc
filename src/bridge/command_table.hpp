// The registered native commands, one entry each.
#pragma once

#include <span>
#include <string_view>

#include "bridge/command.hpp"

namespace sarvelin::bridge {

std::span<const CommandSpec> command_table();
const CommandSpec* find_command(std::string_view name);

}  // namespace sarvelin::bridge
