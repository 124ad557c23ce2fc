// Answers a request of the window's custom scheme from the asset table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sarvelin::assets {

struct AssetResponse {
  std::string served_key;    // the asset that answered, e.g. "/index.html"
  std::string body;
  std::string content_type;
  std::optional<std::string> content_security_policy;  // HTML pages only
};

// `request_path` is the URL path as requested ("/", "/dashboard/students",
// "/_app/immutable/entry/start.%44x.js"). Routes that are no asset get the
// entry page. nullopt only when not even "index.html" exists.
std::optional<AssetResponse> respond(std::string_view request_path, std::string_view policy);

// The policy with the additions for one page: script hashes, page hashes and
// one fresh nonce per style placeholder (each replaced in `html`).
std::string policy_for_page(std::string_view policy, std::string_view served_key, std::string& html);

std::string content_type_for(std::string_view path, std::string_view body);
std::string percent_decode(std::string_view text);

}  // namespace sarvelin::assets
