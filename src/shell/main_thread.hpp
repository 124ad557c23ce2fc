// Work handed back to the GTK main loop from any thread.
#pragma once

#include <functional>

namespace sarvelin::shell {

void post_to_main(std::function<void()> work);

}  // namespace sarvelin::shell
