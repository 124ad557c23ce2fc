#include "documents/text_utils.hpp"

namespace sarvelin::documents {

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace sarvelin::documents
