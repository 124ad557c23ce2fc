// Starting the installed program again after an update replaced its folder.
#pragma once

namespace sarvelin::updater {

// Replaces the running process by the program in the installed application
// folder, with the same arguments. Returns only by throwing
// std::runtime_error when the program cannot be started.
[[noreturn]] void restart_installed_application();

}  // namespace sarvelin::updater
