#pragma once

#include <string>

namespace sarvelin::app {

// "sarvelin@2.4.3": built on the first call and kept for the life of the process.
const std::string& release_string();

}  // namespace sarvelin::app
