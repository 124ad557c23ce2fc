/*
 * Turns a requested URL path into an asset, its content type and, for HTML, a matching content
 * security policy. respond strips one trailing slash, percent-decodes the path and tries a fixed
 * list of keys until one is found. For a page it then parses the policy into directives, adds
 * hashes and nonces, and joins them again. The nonces are written into the body in the same step,
 * so the body and policy of one call belong together.
 */
#include "assets/asset_response.hpp"

#include <sys/random.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "assets/asset_table.hpp"
#include "core/utf8.hpp"

namespace sarvelin::assets {
namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// getrandom can be interrupted or return fewer bytes, so the call repeats until all eight are
// filled; otherwise a nonce could stay zero.
std::uint64_t random_u64() {
  std::uint64_t value = 0;
  while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
  }
  return value;
}

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

// Splits at semicolons and then at spaces: the first word of a part is the directive name, the
// rest are its sources. "img-src 'self' data:;" gives one directive with two sources, as the empty
// part after the last semicolon has no name and is dropped.
std::vector<Directive> parse_policy(std::string_view policy) {
  std::vector<Directive> out;
  size_t pos = 0;
  while (pos <= policy.size()) {
    size_t end = policy.find(';', pos);
    if (end == std::string_view::npos) end = policy.size();
    std::string_view part = policy.substr(pos, end - pos);
    Directive d;
    size_t p = 0;
    while (p < part.size()) {
      while (p < part.size() && part[p] == ' ') ++p;
      size_t q = part.find(' ', p);
      if (q == std::string_view::npos) q = part.size();
      if (q > p) {
        if (d.name.empty())
          d.name = std::string(part.substr(p, q - p));
        else
          d.sources.emplace_back(part.substr(p, q - p));
      }
      p = q;
    }
    if (!d.name.empty()) out.push_back(std::move(d));
    pos = end + 1;
  }
  return out;
}

// Appending may move the vector's elements, so a reference returned earlier must not be used after
// a later call that could add a directive.
Directive& directive(std::vector<Directive>& policy, std::string_view name) {
  for (auto& d : policy)
    if (d.name == name) return d;
  policy.push_back({std::string(name), {}});
  return policy.back();
}

void add_source(Directive& d, std::string source) {
  for (const auto& s : d.sources)
    if (s == source) return;
  d.sources.push_back(std::move(source));
}

std::string serialise(const std::vector<Directive>& policy) {
  std::string out;
  for (const auto& d : policy) {
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const auto& s : d.sources) out += " " + s;
  }
  return out;
}

// Replaces each placeholder by its own fresh nonce; returns the nonces used.
std::vector<std::string> replace_nonces(std::string& html, std::string_view placeholder) {
  std::vector<std::string> nonces;
  size_t pos = 0;
  while ((pos = html.find(placeholder, pos)) != std::string::npos) {
    std::string nonce = std::to_string(random_u64());
    html.replace(pos, placeholder.size(), nonce);
    pos += nonce.size();
    nonces.push_back(std::move(nonce));
  }
  return nonces;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    // Both hex digits must be present: "%44" becomes 4 * 16 + 4 = 68, the letter D, while "%4" at
    // the end or "%zz" stays as written.
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return lossy_utf8(bytes);
}

// Signatures in the body win over the extension, so a PNG stored under a .jpg name is still sent
// as image/png.
std::string content_type_for(std::string_view path, std::string_view body) {
  auto has = [&](std::string_view sig, size_t at = 0) { return body.size() >= at + sig.size() && body.substr(at, sig.size()) == sig; };
  if (has("\x89PNG\r\n\x1a\n")) return "image/png";
  if (has("\xFF\xD8\xFF")) return "image/jpeg";
  if (has("GIF87a") || has("GIF89a")) return "image/gif";
  if (has("RIFF") && has("WEBP", 8)) return "image/webp";
  if (has("wOF2")) return "font/woff2";
  if (has("wOFF")) return "font/woff";
  // The length is given because the signature begins with a zero byte, which would end a plain
  // literal at once.
  if (has(std::string_view("\x00\x00\x01\x00", 4))) return "image/x-icon";
  if (has("%PDF-")) return "application/pdf";
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  std::string_view ext = (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
                             ? std::string_view{}
                             : path.substr(dot + 1);
  if (ext == "html") return "text/html";
  if (ext == "js") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "json") return "application/json";
  if (ext == "svg") return "image/svg+xml";  // an SVG served as HTML would not load as an image
  return "text/html";
}

std::string policy_for_page(std::string_view policy, std::string_view served_key, std::string& html) {
  auto directives = parse_policy(policy);
  // An explicit script-src replaces the default-src fallback in browsers, so a newly created one
  // needs 'self' for the app's own script files.
  auto& scripts = directive(directives, "script-src");
  add_source(scripts, "'self'");
  for (auto h : script_hashes()) add_source(scripts, std::string(h));
  for (auto h : page_hashes(served_key)) add_source(scripts, std::string(h));
  auto& styles = directive(directives, "style-src");
  add_source(styles, "'self'");
  for (auto& nonce : replace_nonces(html, kStyleNoncePlaceholder)) add_source(styles, "'nonce-" + nonce + "'");
  return serialise(directives);
}

std::optional<AssetResponse> respond(std::string_view request_path, std::string_view policy) {
  std::string_view raw = request_path;
  if (ends_with(raw, "/")) raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (path.empty())
    path = "index.html";
  else
    path.erase(0, 1);

  AssetResponse response;
  // "dashboard/students" is tried as it stands, then as "dashboard/students.html", then as
  // "dashboard/students/index.html", and last the entry page answers. An asset that fails to
  // decompress counts as absent, so the next key is tried.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    if (auto body = find_asset("/" + candidate)) {
      response.served_key = "/" + candidate;
      response.body = std::move(*body);
      break;
    }
  }
  if (response.served_key.empty()) return std::nullopt;

  if (ends_with(response.served_key, ".html") && !policy.empty()) {
    response.body = lossy_utf8(response.body);
    response.content_security_policy = policy_for_page(policy, response.served_key, response.body);
  }
  response.content_type = content_type_for(path, response.body);
  return response;
}

}  // namespace sarvelin::assets
