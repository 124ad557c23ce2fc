// Standard base64 (RFC 4648 alphabet, "=" padding required).
#pragma once

#include <string>
#include <string_view>

namespace sarvelin::documents {

std::string encode_base64(std::string_view bytes);

// Throws std::runtime_error naming the fault ("Invalid symbol 33, offset 4.").
std::string decode_base64(std::string_view text);

}  // namespace sarvelin::documents
