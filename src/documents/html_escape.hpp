// Escaping of a value put into an HTML document, done exactly once per value.
#pragma once

#include <string>
#include <string_view>

namespace sarvelin::documents {

// "&", "<", ">", the double quote and the apostrophe, in this order.
std::string escape_html(std::string_view text);

}  // namespace sarvelin::documents
