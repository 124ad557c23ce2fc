#pragma once

namespace sarvelin::app {

// Sets everything up in its fixed order and runs the window's event loop.
// Returns the process exit code (101 when start-up fails).
int run(int argc, char** argv);

}  // namespace sarvelin::app
