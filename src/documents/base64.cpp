/*
 * Converts between bytes and base64 through libsodium. Decoding hands the whole text to the
 * library, and only after a refusal does decode_fault scan it again to find a reason for the
 * exception.
 */
#include "documents/base64.hpp"

#include <sodium.h>

#include <stdexcept>

namespace sarvelin::documents {
namespace {

bool in_alphabet(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Why libsodium refused the text, in words a log reader can act on.
std::string decode_fault(std::string_view text) {
  // Symbols are legal before the first "=", and only "=" after it: "QQ=A" reports symbol 65 at
  // offset 3.
  std::size_t padding_at = text.find('=');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (in_alphabet(c) && (padding_at == std::string_view::npos || i < padding_at)) continue;
    if (c == '=' && i >= padding_at) continue;
    return "Invalid symbol " + std::to_string(c) + ", offset " + std::to_string(i) + ".";
  }
  if (text.size() % 4 != 0) return "Invalid padding";
  // Symbols and length are in order here, so the fault lies in the ending, such as "QR==", whose
  // unused low bits are not zero.
  return "Invalid last symbol";
}

}  // namespace

std::string encode_base64(std::string_view bytes) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  // The library's length includes a terminating zero, which is cut off below.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), in, bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::string decode_base64(std::string_view text) {
  // Three bytes per full group of four, plus three for a partial group, so the buffer is never too
  // small.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // With an end pointer given, libsodium can report success after stopping early, hence the
  // comparison with the text's end.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    throw std::runtime_error(decode_fault(text));
  out.resize(length);
  return out;
}

}  // namespace sarvelin::documents
