#include "documents/html_to_pdf/converter.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "bridge/command.hpp"
#include "documents/text_utils.hpp"
#include "platform/child_process.hpp"

namespace sarvelin::documents::html_to_pdf {
namespace fs = std::filesystem;
namespace {

#if defined(__x86_64__) && defined(__linux__)
constexpr const char* kTargetTriple = "x86_64-unknown-linux-gnu";
#elif defined(__aarch64__) && defined(__linux__)
constexpr const char* kTargetTriple = "aarch64-unknown-linux-gnu";
#else
#error "unknown target triple for the converter's file name"
#endif

// Debian's converter (unpatched Qt) draws CSS millimetres at 1/1.3 of their
// size and ignores the options that would correct it, so every page would come
// out shrunk into the top-left corner. Zooming the root element by the same
// factor gives true A4 scale (measured: a 100 mm box prints 100 mm wide).
constexpr const char* kTrueScaleStyle = "<style>html{zoom:1.3}</style>";

// A program file we may run: the user's own, and nobody else may change it.
bool is_trusted_program(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && (st.st_mode & S_IXUSR) != 0;
}

fs::path executable_dir() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

fs::path temp_dir() {
  std::error_code ec;
  auto dir = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : dir;
}

// A folder of our own (mode 0700) holding the temporary HTML (mode 0600),
// since the HTML carries personal numbers and addresses. Both go away with
// the object, whatever the conversion's outcome.
class PrivateHtmlFile {
 public:
  explicit PrivateHtmlFile(const std::string& html) {
    const std::string name = "sarvelin_temp_" + uuid_v4();
    std::string folder = (temp_dir() / (name + "_XXXXXX")).native();
    if (::mkdtemp(folder.data()) == nullptr) fail(errno);
    folder_ = folder;
    path_ = folder_ / (name + ".html");
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) fail(errno);
    std::size_t written = 0;
    while (written < html.size()) {
      const ssize_t n = ::write(fd, html.data() + written, html.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int err = errno;
        ::close(fd);
        fail(err);
      }
      written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) fail(errno);
  }
  ~PrivateHtmlFile() { remove(); }
  PrivateHtmlFile(const PrivateHtmlFile&) = delete;
  PrivateHtmlFile& operator=(const PrivateHtmlFile&) = delete;

  const fs::path& path() const { return path_; }

 private:
  [[noreturn]] void fail(int err) {
    remove();
    throw bridge::CommandError(std::string("Failed to write temporary HTML file: ") + std::strerror(err));
  }
  void remove() {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
    folder_.clear();
  }

  fs::path folder_;
  fs::path path_;
};

}  // namespace

std::vector<std::string> converter_options(Orientation orientation) {
  std::vector<std::string> options = {"--page-size", "A4"};
  if (orientation == Orientation::Landscape) options.insert(options.end(), {"--orientation", "Landscape"});
  options.insert(options.end(), {"--margin-top", "0mm", "--margin-bottom", "0mm", "--margin-left", "0mm",
                                 "--margin-right", "0mm", "--encoding", "UTF-8", "--allow"});
  const std::string tmp = temp_dir().native();
  options.push_back(is_valid_utf8(tmp) ? tmp : "/tmp");
  options.insert(options.end(), {"--disable-smart-shrinking", "--print-media-type", "--no-outline", "--background"});
  return options;
}

std::string locate_converter() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  if (ec) throw bridge::CommandError("Failed to get current dir: " + ec.message());
  const std::string sidecar_name = std::string("wkhtmltopdf-") + kTargetTriple;
  const fs::path local = cwd / sidecar_name;
  if (is_trusted_program(local)) {
    if (!is_valid_utf8(local.native())) throw bridge::CommandError("Invalid binary path");
    return local.native();
  }
  const fs::path beside = executable_dir();
  if (!beside.empty()) {
    for (const auto& name : {sidecar_name, std::string("wkhtmltopdf")}) {
      const fs::path candidate = beside / name;
      if (is_trusted_program(candidate)) return candidate.native();
    }
  }
  return "wkhtmltopdf";
}

void run_wkhtmltopdf_sidecar(const std::vector<std::string>& options, const fs::path& html_path,
                             const fs::path& pdf_path) {
  const std::string program = locate_converter();
  if (!is_valid_utf8(html_path.native())) throw bridge::CommandError("Invalid temp HTML path");
  if (!is_valid_utf8(pdf_path.native())) throw bridge::CommandError("Invalid output path");
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(html_path.native());
  argv.push_back(pdf_path.native());

  platform::ProcessResult result;
  try {
    result = platform::run_process(argv, kConverterTimeLimit);
  } catch (const std::exception& e) {
    throw bridge::CommandError(std::string("Failed to execute wkhtmltopdf: ") + e.what());
  }
  if (result.timed_out)
    throw bridge::CommandError("wkhtmltopdf did not finish within " + std::to_string(kConverterTimeLimit.count()) +
                               " seconds and was stopped");
  if (result.exit_code == 0) return;
  const std::string code = result.exit_code >= 0 ? "Some(" + std::to_string(result.exit_code) + ")" : "None";
  throw bridge::CommandError("wkhtmltopdf failed with exit code " + code + ".\nStderr: " +
                             lossy_utf8(result.stderr_text) + "\nStdout: " + lossy_utf8(result.stdout_text));
}

std::string with_true_scale(const std::string& html) {
  // Right after the opening <head ...> (or <html ...>) tag, else in front.
  auto lower = html;
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* tag : {"<head", "<html"}) {
    const auto open = lower.find(tag);
    if (open == std::string::npos) continue;
    const char after = open + std::strlen(tag) < lower.size() ? lower[open + std::strlen(tag)] : '\0';
    if (after != '>' && !std::isspace(static_cast<unsigned char>(after))) continue;
    const auto close = html.find('>', open);
    if (close == std::string::npos) break;
    std::string out = html;
    out.insert(close + 1, kTrueScaleStyle);
    return out;
  }
  return kTrueScaleStyle + html;
}

void html_to_pdf(const std::string& html, const fs::path& pdf_path, Orientation orientation) {
  {
    PrivateHtmlFile temp(with_true_scale(html));
    run_wkhtmltopdf_sidecar(converter_options(orientation), temp.path(), pdf_path);
  }
  std::error_code ec;
  if (!fs::exists(pdf_path, ec))
    throw bridge::CommandError("PDF generation completed but output file was not created");
}

}  // namespace sarvelin::documents::html_to_pdf
