/*
 * Turns a requested name into one fit for the download folder, recognises PDF names and bytes, and
 * stores new files there. Callers run download_file_name first and pass its result to
 * store_in_downloads, which does not check the name or the bytes again. Platform failures leave
 * here as bridge::CommandError.
 */
#include "documents/download_files.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "bridge/command.hpp"
#include "core/utf8.hpp"
#include "documents/text_utils.hpp"
#include "platform/atomic_file.hpp"
#include "platform/user_dirs.hpp"

namespace sarvelin::documents {
namespace {

constexpr std::string_view kPdfExtension = ".pdf";

bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

std::optional<std::string> download_file_name(std::string_view requested) {
  if (requested.find("..") != std::string_view::npos || requested.find_first_of("/\\") != std::string_view::npos)
    return std::nullopt;
  std::string name;
  // next_code_point moves pos past one character, so start to pos spans its original bytes, which
  // are copied unchanged.
  for (std::size_t pos = 0; pos < requested.size();) {
    const std::size_t start = pos;
    const char32_t cp = next_code_point(requested, pos);
    if (is_control(cp))
      name += '_';
    else
      name.append(requested.substr(start, pos - start));
  }
  // A name of dots alone finds nothing, and erasing up to npos empties it. With no leading dot
  // left, the stem below cannot be empty: ".pdf" becomes "pdf" and is stored as "pdf.pdf".
  name.erase(0, name.find_first_not_of('.'));
  if (name.empty()) return std::nullopt;

  std::string stem = name;
  std::string extension(kPdfExtension);
  if (ends_in_pdf(name)) {
    stem = name.substr(0, name.size() - kPdfExtension.size());
    // Taken from the name itself to keep its case: "A.PDF" splits into "A" and ".PDF".
    extension = name.substr(stem.size());
  }
  return fit_name(stem, extension, kMaxDownloadNameBytes, 0);
}

bool ends_in_pdf(std::string_view name) {
  // Without this test the subtraction below would wrap around for a shorter name.
  if (name.size() < kPdfExtension.size()) return false;
  const auto tail = name.substr(name.size() - kPdfExtension.size());
  return std::equal(tail.begin(), tail.end(), kPdfExtension.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

bool is_pdf(std::string_view bytes) { return bytes.substr(0, 5) == "%PDF-"; }

std::filesystem::path get_downloads_dir(const app::AppEnv& env) {
  try {
    return platform::ready_downloads_dir(env.downloads_dir);
  } catch (const std::exception&) {
    throw bridge::CommandError("Could not find Downloads folder");
  }
}

std::filesystem::path store_in_downloads(const std::filesystem::path& folder, const std::string& name,
                                         std::string_view bytes, const std::string& failure) {
  try {
    // The returned path may carry a numbered name, so callers must use it rather than rebuild it
    // from folder and name.
    return platform::write_new_file(folder, name, bytes);
  } catch (const std::system_error& e) {
    throw bridge::CommandError(failure + e.code().message());
  }
}

}  // namespace sarvelin::documents
