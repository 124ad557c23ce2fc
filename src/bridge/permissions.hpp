// The permission table: the application's permission manifest, the one
// capability of the window "main", and the allow list both resolve into.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sarvelin::bridge {

struct Permission {
  std::string identifier;             // "allow-" + command name with dashes
  std::vector<std::string> commands;  // what it allows
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;
};

struct AppManifest {
  std::vector<Permission> permissions;
  std::vector<PermissionSet> sets;
};

struct Capability {
  std::string identifier;
  std::vector<std::string> windows;    // window labels it applies to
  bool local_only = true;              // pages from the embedded assets only
  std::vector<std::string> app_grants; // permission or set identifiers of the manifest
  std::vector<std::string> plugin_commands;  // "plugin:<name>|<command>"
};

// Key under which the application's manifest sits among the manifests.
inline constexpr std::string_view kAppAclKey = "__app-acl__";

const AppManifest& app_manifest();
const Capability& main_capability();

class AllowList {
 public:
  AllowList(const AppManifest& manifest, const Capability& capability);

  bool allows(std::string_view command, std::string_view window, std::string_view webview, bool local_page) const;
  const std::set<std::string, std::less<>>& commands() const { return commands_; }

 private:
  std::set<std::string, std::less<>> commands_;
  std::vector<std::string> windows_;
  bool local_only_;
};

// The allow list of this build, resolved once.
const AllowList& allow_list();

}  // namespace sarvelin::bridge
