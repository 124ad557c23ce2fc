/*
 * Turns a PNG into separate colour and opacity planes. load_cached_image confines the path to the
 * allowed root, checks the file's type and size before reading it, and passes the bytes to
 * decode_png; a refusal at any of these steps ends as nullopt.
 */
#include "pdf/images.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/safe_path.hpp"

namespace sarvelin::pdf {
namespace {

// School images are logos, signatures and stamps; anything larger is refused
// rather than decoded into memory.
constexpr std::uint32_t kMaxSide = 8000;
constexpr std::uintmax_t kMaxFileBytes = 32u * 1024 * 1024;

}  // namespace

std::optional<DecodedImage> decode_png(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return std::nullopt;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  // Only the header has been read so far, so the sides are checked before the pixel buffer is
  // allocated: 8000 × 8000 already takes 256,000,000 bytes.
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return std::nullopt;
  }
  // libpng converts whatever colour type the file has to this one, so the loop can count on four
  // bytes a pixel.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  DecodedImage out;
  out.width = image.width;
  out.height = image.height;
  const std::size_t pixels = static_cast<std::size_t>(out.width) * out.height;
  out.rgb.resize(pixels * 3);
  out.alpha.resize(pixels);
  bool opaque = true;
  for (std::size_t i = 0; i < pixels; ++i) {
    // Pixel 2 sits in bytes 8 to 11: the first three go to rgb[6..8], the last to alpha[2].
    std::memcpy(&out.rgb[i * 3], &rgba[i * 4], 3);
    out.alpha[i] = rgba[i * 4 + 3];
    opaque = opaque && out.alpha[i] == 0xFF;
  }
  // An empty plane tells Document::image to add no mask.
  if (opaque) out.alpha.clear();
  return out;
}

std::optional<DecodedImage> load_cached_image(const std::optional<std::string>& path,
                                              const std::filesystem::path& allowed_root) {
  if (!path || path->empty()) return std::nullopt;
  const auto confined = platform::confined_path(*path, {allowed_root});
  if (!confined) return std::nullopt;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*confined, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(*confined, ec);
  if (ec || size > kMaxFileBytes) return std::nullopt;
  std::ifstream in(*confined, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return decode_png(bytes);
}

}  // namespace sarvelin::pdf
