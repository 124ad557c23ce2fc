/*
 * Finds an embedded asset by exact key through a binary search and decompresses its brotli bytes
 * anew on every call, keeping no cache.
 */
#include <brotli/decode.h>

#include <algorithm>

#include "assets/asset_table.hpp"

namespace sarvelin::assets {
namespace {

std::optional<std::string> decompress(std::span<const unsigned char> data) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  size_t available_in = data.size();
  const uint8_t* next_in = data.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  uint8_t buffer[1 << 16];
  // One pass yields at most 64 KiB, so the loop runs until brotli stops asking for room. Cut-off
  // data ends it with a request for more input, which the check below turns into nullopt.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t available_out = sizeof buffer;
    uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> find_asset(std::string_view key) {
  auto entries = asset_entries();
  // Relies on the table's key order; an entry out of place could be missed.
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == entries.end() || it->key != key) return std::nullopt;
  return decompress(it->compressed);
}

}  // namespace sarvelin::assets
