// The web interface and the document templates, compiled into the program as
// brotli-compressed bytes keyed by path ("/index.html", "/templates/x.html").
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sarvelin::assets {

struct AssetEntry {
  std::string_view key;
  std::span<const unsigned char> compressed;
};

// Every entry, sorted by key.
std::span<const AssetEntry> asset_entries();

// The source expressions "'sha256-...'" of every script asset, and of the
// inline scripts of one HTML asset.
std::span<const std::string_view> script_hashes();
std::span<const std::string_view> page_hashes(std::string_view key);

// The text the build writes into the nonce attribute of inline style elements.
inline constexpr std::string_view kStyleNoncePlaceholder = "__SARVELIN_STYLE_NONCE__";

// Decompressed bytes of the asset stored under `key`; nullopt when there is no
// such key or its bytes do not decompress. Template files come back exactly
// as authored.
std::optional<std::string> find_asset(std::string_view key);

}  // namespace sarvelin::assets
