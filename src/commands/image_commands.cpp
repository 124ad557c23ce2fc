/*
 * Downloads the images of one school and answers the local paths they are stored under.
 * cache_school_images reads its arguments, resolves the school's folder, then hands each given
 * address to fetch_and_cache, which checks it with is_allowed_url, sends the request and replaces
 * the target file. Redirects go through the same address check. One image failing is logged and
 * does not fail the command or stop the others.
 */
#include "commands/image_commands.hpp"

#include <curl/curl.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "core/log.hpp"
#include "platform/atomic_file.hpp"
#include "documents/document_dirs.hpp"
#include "documents/records/document_request.hpp"
#include "documents/text_utils.hpp"
#include "platform/https_client.hpp"
#include "platform/safe_path.hpp"

namespace sarvelin::commands {
namespace fs = std::filesystem;
namespace {

// A stalled storage host must not hold up the document waiting for its images.
constexpr std::chrono::seconds kConnectTimeout{10};
constexpr std::chrono::seconds kTransferTimeout{30};
constexpr int kMaxRedirects = 5;

// Ties an argument name to its file name and to the member of the answer that receives the path,
// so one loop serves all images. A further image needs a row in kKinds and a larger array size.
struct ImageKind {
  const char* argument;
  const char* file_name;
  std::optional<std::string> documents::CachedImagePaths::*answer;
};

const std::array<ImageKind, 5> kKinds = {{
    {"logoUrl", "logo.png", &documents::CachedImagePaths::logo_path},
    {"directorSignatureUrl", "director_signature.png", &documents::CachedImagePaths::director_signature_path},
    {"managerSignatureUrl", "manager_signature.png", &documents::CachedImagePaths::manager_signature_path},
    {"secretarySignatureUrl", "secretary_signature.png", &documents::CachedImagePaths::secretary_signature_path},
    {"stampUrl", "stamp.png", &documents::CachedImagePaths::stamp_path},
}};

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::string lower(std::string text) {
  // std::tolower is undefined for negative values other than EOF, which a plain char may hold,
  // hence the cast to unsigned char first.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  // libcurl allocates the text, so it is copied and then released with curl_free; a part the
  // address lacks gives nullopt.
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string out = text;
  curl_free(text);
  return out;
}

bool host_matches(const std::string& host, const std::string& ending) {
  if (ending.empty()) return false;
  const auto ends_with = [&](const std::string& suffix) {
    return host.size() >= suffix.size() && host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  // The ending "files.test" accepts "files.test" and "a.files.test" but not "myfiles.test",
  // because a dot is put in front before comparing. ".files.test" accepts "a.files.test" but not
  // "files.test" itself.
  if (ending.front() == '.') return ends_with(ending);
  return host == ending || ends_with("." + ending);
}

}  // namespace

bool is_allowed_url(std::string_view url, const std::vector<std::string>& endings) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  // With flags 0 libcurl refuses an address that has no scheme instead of guessing one. The copy
  // into std::string supplies the terminating NUL that a string_view does not promise.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return false;
  const auto scheme = url_part(parsed.get(), CURLUPART_SCHEME);
  const auto host = url_part(parsed.get(), CURLUPART_HOST);
  if (!scheme || lower(*scheme) != "https" || !host || host->empty()) return false;
  const std::string h = lower(*host);
  for (const auto& ending : endings)
    if (host_matches(h, lower(ending))) return true;
  return false;
}

std::string fetch_and_cache(std::string_view url, const fs::path& target, const std::vector<std::string>& endings) {
  if (!is_allowed_url(url, endings)) throw std::runtime_error("address not allowed");
  platform::HttpRequest request;
  request.url = std::string(url);
  request.https_only = true;
  request.max_redirects = kMaxRedirects;
  request.allow_redirect = [&endings](std::string_view next) { return is_allowed_url(next, endings); };
  request.connect_timeout = kConnectTimeout;
  request.total_timeout = kTransferTimeout;
  const auto response = platform::send(request);
  if (!response.success()) throw std::runtime_error("HTTP status " + std::to_string(response.status));
  // A failed write leaves the older image whole.
  try {
    platform::write_file_atomically(target, response.body);
  } catch (const std::system_error& e) {
    throw std::runtime_error("cannot store image: " + e.code().message());
  }
  return documents::path_text(target);
}

Json cache_school_images(const bridge::Args& args, const app::AppEnv& env) {
  const auto school_id = args.get<std::string>("schoolId");
  std::array<std::optional<std::string>, kKinds.size()> urls;
  // All addresses are read before any folder is made, so an argument of the wrong type is refused
  // with nothing changed on disk.
  for (std::size_t i = 0; i < kKinds.size(); ++i) urls[i] = args.get<std::optional<std::string>>(kKinds[i].argument);

  if (!documents::is_plain_name(school_id))
    throw bridge::CommandError("Failed to create cache dir: the school id is not a plain folder name");
  if (env.data_dir.empty()) throw bridge::CommandError("Failed to get app data dir: no data folder is known");
  // Resolved folder by folder: a link planted in the data folder must not
  // carry the downloaded images out of it.
  fs::path folder;
  try {
    folder = platform::create_folders_inside(env.data_dir, fs::path("image_cache") / school_id);
  } catch (const platform::OutsideRootError& e) {
    throw bridge::CommandError(std::string("Failed to create cache dir: ") + e.what());
  } catch (const std::system_error& e) {
    throw bridge::CommandError("Failed to create cache dir: " + e.code().message());
  }
  std::error_code ec;

  const auto& endings = env.config.allowed_storage_host_endings;
  documents::CachedImagePaths answer;
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    // An address not given is skipped: an older file of that kind is neither reported nor removed.
    if (!urls[i]) continue;
    const fs::path target = folder / kKinds[i].file_name;
    try {
      answer.*kKinds[i].answer = fetch_and_cache(*urls[i], target, endings);
    } catch (const std::exception& e) {
      log::warn("image_cache", std::string(kKinds[i].file_name) + " not downloaded: " + e.what());
      // An earlier download is still on disk after a failure, so its path is answered instead. The
      // overload taking ec reports a failed lookup as "not there" and does not throw out of the
      // loop.
      if (fs::exists(target, ec)) answer.*kKinds[i].answer = documents::path_text(target);
    }
  }
  return documents::to_json(answer);
}

}  // namespace sarvelin::commands
