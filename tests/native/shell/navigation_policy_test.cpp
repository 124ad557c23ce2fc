/*
 * Checks the verdict for each address the window is asked to open, given the list of origins that
 * count as its own.
 */
#include "shell/navigation_policy.hpp"

#include <gtest/gtest.h>

using sarvelin::shell::judge_navigation;
using sarvelin::shell::NavigationVerdict;

TEST(NavigationPolicy, KeepsTheWindowOnItsOwnPages) {
  const std::vector<std::string> own = {"app://localhost"};
  const std::vector<std::pair<std::string, NavigationVerdict>> cases = {
      {"app://localhost/index.html", NavigationVerdict::Follow},
      {"app://localhost/dashboard/students", NavigationVerdict::Follow},
      {"app://localhost", NavigationVerdict::Follow},
      {"about:blank", NavigationVerdict::Follow},
      {"blob:app://localhost/6f1c2d", NavigationVerdict::Download},
      {"blob:https://example.org/6f1c2d", NavigationVerdict::Refuse},
      {"app://localhost.example/x", NavigationVerdict::Refuse},
      {"https://example.org/help", NavigationVerdict::OpenInBrowser},
      {"http://example.org/", NavigationVerdict::OpenInBrowser},
      {"file:///home/user/Documents/contract.pdf", NavigationVerdict::Refuse},
      {"javascript:alert(1)", NavigationVerdict::Refuse},
      {"sarvelin://students/42", NavigationVerdict::Refuse},
  };
  for (const auto& [uri, verdict] : cases) EXPECT_EQ(judge_navigation(uri, own), verdict) << uri;
}
