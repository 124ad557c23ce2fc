/*
 * Combines the lower-cased product name and the version once, in a thread-safe static initialiser.
 */
#include "app/release.hpp"

#include <algorithm>

#include "config/app_config.hpp"

namespace sarvelin::app {

const std::string& release_string() {
  static const std::string release = [] {
    const auto& config = config::app_config();
    std::string name = config.product_name;
    // Unsigned char keeps tolower defined for bytes above 127.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name + "@" + config.version;
  }();
  return release;
}

}  // namespace sarvelin::app
