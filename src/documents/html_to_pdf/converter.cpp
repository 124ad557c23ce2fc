#include "documents/html_to_pdf/converter.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "bridge/command.hpp"
#include "documents/text_utils.hpp"
#include "platform/atomic_file.hpp"
#include "platform/child_process.hpp"
#include "platform/file_bytes.hpp"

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

// The system's temporary folder; "/tmp" when it is unknown or its path is not
// UTF-8 (the converter's arguments must be).
fs::path temp_dir() {
  std::error_code ec;
  auto dir = fs::temp_directory_path(ec);
  return ec || !is_valid_utf8(dir.native()) ? fs::path("/tmp") : dir;
}

std::string error_text(int err) { return std::strerror(err); }

void make_private_folder(const fs::path& path) {
  if (::mkdir(path.c_str(), 0700) != 0) throw std::system_error(errno, std::generic_category());
}

void write_private_file(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      throw std::system_error(err, std::generic_category());
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) throw std::system_error(errno, std::generic_category());
}

// One conversion's own folder (mode 0700) in the temporary folder, gone with
// the object whatever the outcome:
//   page/       the temporary HTML (mode 0600; it carries personal numbers and
//               addresses), the only folder the converter may read from
//   converter/  the converter's home for caches, settings and runtime files,
//               so that it leaves nothing in the user's folders
//   the PDF the converter writes, moved into place only after a success
class ConversionFolder {
 public:
  explicit ConversionFolder(const std::string& html) {
    const std::string name = "sarvelin_temp_" + uuid_v4();
    std::string folder = (temp_dir() / (name + "_XXXXXX")).native();
    if (::mkdtemp(folder.data()) == nullptr) fail(errno);
    std::error_code ec;
    folder_ = fs::canonical(folder, ec);  // the converter compares canonical paths
    if (ec) {
      folder_ = folder;
      fail(ec.value());
    }
    try {
      make_private_folder(page_folder());
      make_private_folder(converter_home());
      html_path_ = page_folder() / (name + ".html");
      write_private_file(html_path_, html);
    } catch (const std::system_error& e) {
      fail(e.code().value());
    }
  }
  ~ConversionFolder() { remove(); }
  ConversionFolder(const ConversionFolder&) = delete;
  ConversionFolder& operator=(const ConversionFolder&) = delete;

  fs::path page_folder() const { return folder_ / "page"; }
  fs::path converter_home() const { return folder_ / "converter"; }
  const fs::path& html_path() const { return html_path_; }
  fs::path pdf_path() const { return folder_ / "out.pdf"; }

  // The converter's own caches and settings stay in this folder.
  std::vector<std::string> converter_environment() const {
    const std::string home = converter_home().native();
    return {"XDG_CACHE_HOME=" + home + "/cache", "XDG_CONFIG_HOME=" + home + "/config",
            "XDG_DATA_HOME=" + home + "/data", "XDG_RUNTIME_DIR=" + home,
            "GST_REGISTRY=" + home + "/gstreamer-registry.bin"};
  }

 private:
  [[noreturn]] void fail(int err) {
    remove();
    throw bridge::CommandError("Failed to write temporary HTML file: " + error_text(err));
  }
  void remove() {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
    folder_.clear();
  }

  fs::path folder_;
  fs::path html_path_;
};

}  // namespace

std::vector<std::string> converter_options(Orientation orientation, const fs::path& readable_folder) {
  std::vector<std::string> options = {"--page-size", "A4"};
  if (orientation == Orientation::Landscape) options.insert(options.end(), {"--orientation", "Landscape"});
  // No scripts (the documents have none, and the page-filled HTML must not
  // run any), and no local file but the conversion's own.
  options.insert(options.end(), {"--margin-top", "0mm", "--margin-bottom", "0mm", "--margin-left", "0mm",
                                 "--margin-right", "0mm", "--encoding", "UTF-8", "--disable-javascript",
                                 "--disable-local-file-access", "--allow", readable_folder.native()});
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
                             const fs::path& pdf_path, const std::vector<std::string>& environment) {
  const std::string program = locate_converter();
  if (!is_valid_utf8(html_path.native())) throw bridge::CommandError("Invalid temp HTML path");
  if (!is_valid_utf8(pdf_path.native())) throw bridge::CommandError("Invalid output path");
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(html_path.native());
  argv.push_back(pdf_path.native());

  platform::ProcessResult result;
  try {
    result = platform::run_process(argv, kConverterTimeLimit, environment);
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

std::string html_to_pdf_bytes(const std::string& html, Orientation orientation) {
  ConversionFolder folder(with_true_scale(html));
  run_wkhtmltopdf_sidecar(converter_options(orientation, folder.page_folder()), folder.html_path(),
                          folder.pdf_path(), folder.converter_environment());
  std::error_code ec;
  if (!fs::exists(folder.pdf_path(), ec))
    throw bridge::CommandError("PDF generation completed but output file was not created");
  try {
    return platform::read_file_bytes(folder.pdf_path());
  } catch (const std::system_error& e) {
    throw bridge::CommandError("Failed to write PDF file: " + error_text(e.code().value()));
  }
}

void html_to_pdf(const std::string& html, const fs::path& pdf_path, Orientation orientation) {
  if (!is_valid_utf8(pdf_path.native())) throw bridge::CommandError("Invalid output path");
  const std::string pdf = html_to_pdf_bytes(html, orientation);
  // Whole or not at all, and a link planted at the name is replaced, never
  // written through.
  try {
    platform::write_file_atomically(pdf_path, pdf);
  } catch (const std::system_error& e) {
    throw bridge::CommandError("Failed to write PDF file: " + error_text(e.code().value()));
  }
}

}  // namespace sarvelin::documents::html_to_pdf
