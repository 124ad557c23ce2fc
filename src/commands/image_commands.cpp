#include "commands/image_commands.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/log.hpp"
#include "documents/records/document_request.hpp"
#include "documents/text_utils.hpp"

namespace sarvelin::commands {
namespace fs = std::filesystem;
namespace {

// A stalled storage host must not hold up the document waiting for its images.
constexpr long kConnectTimeoutSeconds = 10;
constexpr long kTransferTimeoutSeconds = 30;
constexpr int kMaxRedirects = 5;

// Extra certificate authority to trust besides the system's (the local
// backend's own CA during development and tests).
constexpr const char* kExtraCaVariable = "SARVELIN_EXTRA_CA_FILE";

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
struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

std::string lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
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
  if (ending.front() == '.') return ends_with(ending);
  return host == ending || ends_with("." + ending);
}

// The body goes straight into the temporary file.
size_t write_body(char* data, size_t size, size_t count, void* user) {
  const int fd = *static_cast<int*>(user);
  const size_t total = size * count;
  size_t written = 0;
  while (written < total) {
    const ssize_t n = ::write(fd, data + written, total - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;  // makes curl fail the transfer
    written += static_cast<size_t>(n);
  }
  return total;
}

class TempFile {
 public:
  explicit TempFile(const fs::path& target)
      : path_(target.parent_path() / ("." + target.filename().native() + "." + documents::uuid_v4() + ".part")) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error(std::string("cannot create temporary file: ") + std::strerror(errno));
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  int* fd() { return &fd_; }
  void restart() {
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
      throw std::runtime_error(std::string("cannot reset temporary file: ") + std::strerror(errno));
  }
  void commit(const fs::path& target) {
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
      fd_ = -1;
      throw std::runtime_error(std::string("cannot write image: ") + std::strerror(errno));
    }
    fd_ = -1;
    if (::rename(path_.c_str(), target.c_str()) != 0)
      throw std::runtime_error(std::string("cannot store image: ") + std::strerror(errno));
    committed_ = true;
  }

 private:
  fs::path path_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace

bool is_allowed_url(std::string_view url, const std::vector<std::string>& endings) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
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
  std::string current(url);
  if (!is_allowed_url(current, endings)) throw std::runtime_error("address not allowed");
  static const bool curl_ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!curl_ready) throw std::runtime_error("cannot start the HTTP client");
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) throw std::runtime_error("cannot start the HTTP client");
  TempFile temp(target);
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, temp.fd());
  if (const char* ca = std::getenv(kExtraCaVariable); ca != nullptr && *ca != '\0')
    curl_easy_setopt(c, CURLOPT_CAINFO, ca);

  for (int hop = 0;; ++hop) {
    curl_easy_setopt(c, CURLOPT_URL, current.c_str());
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) throw std::runtime_error(curl_easy_strerror(rc));
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status < 300) break;
    char* location = nullptr;
    curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
    if (status >= 300 && status < 400 && location != nullptr) {
      if (hop + 1 >= kMaxRedirects) throw std::runtime_error("too many redirects");
      if (!is_allowed_url(location, endings)) throw std::runtime_error("redirect to an address not allowed");
      current = location;
      temp.restart();
      continue;
    }
    throw std::runtime_error("HTTP status " + std::to_string(status));
  }
  temp.commit(target);
  return documents::path_text(target);
}

Json cache_school_images(const bridge::Args& args, const app::AppEnv& env) {
  const auto school_id = args.get<std::string>("schoolId");
  std::array<std::optional<std::string>, kKinds.size()> urls;
  for (std::size_t i = 0; i < kKinds.size(); ++i) urls[i] = args.get<std::optional<std::string>>(kKinds[i].argument);

  if (!documents::is_plain_name(school_id))
    throw bridge::CommandError("Failed to create cache dir: the school id is not a plain folder name");
  if (env.data_dir.empty()) throw bridge::CommandError("Failed to get app data dir: no data folder is known");
  const fs::path folder = env.data_dir / "image_cache" / school_id;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw bridge::CommandError("Failed to create cache dir: " + ec.message());

  const auto& endings = env.config.allowed_storage_host_endings;
  documents::CachedImagePaths answer;
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (!urls[i]) continue;
    const fs::path target = folder / kKinds[i].file_name;
    try {
      answer.*kKinds[i].answer = fetch_and_cache(*urls[i], target, endings);
    } catch (const std::exception& e) {
      log::warn("image_cache", std::string(kKinds[i].file_name) + " not downloaded: " + e.what());
      if (fs::exists(target, ec)) answer.*kKinds[i].answer = documents::path_text(target);
    }
  }
  return documents::to_json(answer);
}

}  // namespace sarvelin::commands
