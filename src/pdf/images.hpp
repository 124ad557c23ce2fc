// Images for the forms, decoded before the PDF writer sees them: the writer
// aborts the whole process on a damaged PNG, so it is only ever handed pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sarvelin::pdf {

struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;    // width × height × 3
  std::vector<std::uint8_t> alpha;  // width × height, empty when fully opaque
};

// Decodes PNG bytes; nothing when they are not a whole, sane PNG.
std::optional<DecodedImage> decode_png(std::span<const std::uint8_t> bytes);

// Reads and decodes an image of the school's cache. Nothing when no path is
// given, when the path lies outside `allowed_root`, or when the file cannot be
// read or decoded: the form then leaves the image's place empty.
std::optional<DecodedImage> load_cached_image(const std::optional<std::string>& path,
                                              const std::filesystem::path& allowed_root);

}  // namespace sarvelin::pdf
