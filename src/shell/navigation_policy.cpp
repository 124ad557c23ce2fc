/*
 * Decides what becomes of each page load and new-window request: follow, download, open in the
 * system browser or ignore. judge_navigation sorts the address by comparing text alone, and the
 * signal handler applies its verdict to the WebKit decision. The view owns the list of origins
 * that the handler reads.
 */
#include "shell/navigation_policy.hpp"

#include <thread>

#include "core/log.hpp"
#include "platform/child_process.hpp"

namespace sarvelin::shell {
namespace {

struct PolicyState {
  std::vector<std::string> own_origins;
};

void open_outside(const std::string& uri) {
  // xdg-open returns quickly, but never hold the main loop on it.
  std::thread([uri] {
    // An exception leaving a thread ends the whole process, so a failed start is caught and logged
    // here. The thread has its own copy of the address, as the caller's string may be gone by
    // then.
    try {
      platform::open_with_default_app(uri);
    } catch (const std::exception& e) {
      log::warn("shell::navigation", std::string("cannot open link in the browser: ") + e.what());
    }
  }).detach();
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // default handling
  auto* state = static_cast<PolicyState*>(data);
  // This cast holds only for navigation and new-window decisions; response decisions are of
  // another class and have already returned.
  auto* action_decision = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(action_decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri = webkit_uri_request_get_uri(request);

  auto verdict = judge_navigation(uri, state->own_origins);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && verdict == NavigationVerdict::Follow)
    verdict = NavigationVerdict::Refuse;  // one window only
  switch (verdict) {
    case NavigationVerdict::Follow:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::Download:
      webkit_policy_decision_download(decision);
      break;
    case NavigationVerdict::OpenInBrowser:
      open_outside(uri);
      webkit_policy_decision_ignore(decision);
      break;
    case NavigationVerdict::Refuse:
      webkit_policy_decision_ignore(decision);
      break;
  }
  // TRUE tells WebKit that the decision is settled, which each branch above has done.
  return TRUE;
}

}  // namespace

NavigationVerdict judge_navigation(const std::string& uri, const std::vector<std::string>& own_origins) {
  for (const auto& origin : own_origins) {
    if (uri == origin || uri.rfind(origin + "/", 0) == 0) return NavigationVerdict::Follow;
    // Files the page made itself are only ever downloaded (CSV exports and the like).
    if (uri.rfind("blob:" + origin + "/", 0) == 0) return NavigationVerdict::Download;
  }
  if (uri == "about:blank" || uri == "about:srcdoc") return NavigationVerdict::Follow;
  // Reached only when no own origin matched, so an application page served over http is followed
  // above rather than sent to the browser.
  if (uri.rfind("https://", 0) == 0 || uri.rfind("http://", 0) == 0) return NavigationVerdict::OpenInBrowser;
  return NavigationVerdict::Refuse;
}

void install_navigation_policy(WebKitWebView* view, std::vector<std::string> own_origins) {
  auto* state = new PolicyState{std::move(own_origins)};
  g_object_set_data_full(G_OBJECT(view), "sarvelin-navigation", state,
                         [](gpointer p) { delete static_cast<PolicyState*>(p); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state);
}

}  // namespace sarvelin::shell
