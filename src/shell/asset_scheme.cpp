/*
 * Answers the web view's requests for the custom scheme from the assets built into the program.
 * Registration hands WebKit a heap copy of the policy, which comes back to the callback as user
 * data on each request. The callback looks up the asset, wraps its bytes in a stream without
 * copying them, adds the headers and finishes the request. A path with no asset is logged and
 * finished with a not-found error, so both branches complete the request.
 */
#include "shell/asset_scheme.hpp"

#include "assets/asset_response.hpp"
#include "core/log.hpp"

namespace sarvelin::shell {
namespace {

constexpr std::string_view kImmutablePrefix = "/_app/immutable/";

void answer(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto* policy = static_cast<const std::string*>(user_data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto response = assets::respond(path ? path : "/", *policy);
  if (!response) {
    log::error("shell::assets", std::string("no asset for ") + (path ? path : ""));
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The body moves to the heap because the stream reads it after this function has returned. The
  // GBytes only points into that string, and its free function deletes the string once the last
  // reference is gone. The size is taken from the moved string, since `response->body` no longer
  // holds the data.
  auto* body = new std::string(std::move(response->body));
  const auto size = static_cast<gint64>(body->size());
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // The stream holds its own reference to the bytes, so dropping this one leaves the stream as
  // their owner.
  g_bytes_unref(bytes);

  WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_content_type(reply, response->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (response->content_security_policy)
    soup_message_headers_append(headers, "Content-Security-Policy", response->content_security_policy->c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
  // Content-hashed build files never change under their name: the page loads that follow
  // at start-up (the start page, the sign-in page, the dashboard) take them from memory.
  if (std::string_view(path ? path : "").starts_with(kImmutablePrefix))
    soup_message_headers_append(headers, "Cache-Control", "public, max-age=31536000, immutable");
  webkit_uri_scheme_response_set_http_headers(reply, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, reply);
  g_object_unref(reply);
  g_object_unref(stream);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const std::string& policy) {
  auto* kept = new std::string(policy);  // lives as long as the context
  // WebKit runs the last argument to delete `kept` when it no longer needs the handler, so nothing
  // here may free it.
  webkit_web_context_register_uri_scheme(context, kAssetScheme, answer, kept,
                                         [](gpointer p) { delete static_cast<std::string*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme);
}

}  // namespace sarvelin::shell
