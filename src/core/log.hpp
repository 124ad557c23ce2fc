// Native log records go to standard error. Informational records are kept
// only when SARVELIN_LOG=info is set; warnings and errors always.
#pragma once

#include <string_view>

namespace sarvelin::log {

void info(std::string_view target, std::string_view message);
void warn(std::string_view target, std::string_view message);
void error(std::string_view target, std::string_view message);

}  // namespace sarvelin::log
