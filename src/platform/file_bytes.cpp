#include "platform/file_bytes.hpp"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace sarvelin::platform {

std::string read_file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno != 0 ? errno : EIO, std::generic_category());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw std::system_error(EIO, std::generic_category());
  return bytes.str();
}

}  // namespace sarvelin::platform
