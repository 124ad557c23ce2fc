// Keeps the window on the application's own pages: outside web links open in
// the system browser, anything else (a dropped file, an unknown scheme) is
// not followed.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace sarvelin::shell {

enum class NavigationVerdict { Follow, Download, OpenInBrowser, Refuse };

NavigationVerdict judge_navigation(const std::string& uri, const std::vector<std::string>& own_origins);

void install_navigation_policy(WebKitWebView* view, std::vector<std::string> own_origins);

}  // namespace sarvelin::shell
