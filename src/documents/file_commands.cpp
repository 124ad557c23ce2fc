#include "documents/file_commands.hpp"

#include <fstream>
#include <sstream>

#include "core/base64.hpp"
#include "documents/document_dirs.hpp"
#include "documents/download_files.hpp"
#include "documents/generate_document.hpp"
#include "documents/html_to_pdf/converter.hpp"
#include "documents/text_utils.hpp"
#include "platform/atomic_file.hpp"
#include "platform/child_process.hpp"
#include "platform/file_bytes.hpp"

namespace sarvelin::documents {
namespace fs = std::filesystem;
namespace {

// The file is in place when the opener fails: the message names it, so that
// the user can be told where it is.
void open_or_fail(const fs::path& path, const std::string& message) {
  try {
    platform::open_with_default_app(path.native());
  } catch (const std::exception& e) {
    throw bridge::CommandError(message + path_text(path) + ": " + e.what());
  }
}

// Only the application's own kind of document goes to the opener: a regular
// file with a PDF name and PDF bytes. `path` is already resolved (links
// followed) and confined, so the name checked is the target's own. Anything
// else (a script, a launcher, a folder, a pipe) could make the opener run or
// show what the user never asked for.
void require_pdf_document(const fs::path& path) {
  if (!ends_in_pdf(path.filename().native())) throw bridge::CommandError("Not a PDF document: " + path_text(path));
  const auto start = platform::read_regular_file_start(path, 5);
  if (!start || !is_pdf(*start)) throw bridge::CommandError("Not a PDF document: " + path_text(path));
}

std::string file_path(const bridge::Args& args) { return args.get<json_reader::PathText>("filePath").text; }

}  // namespace

Json generate_pdf_from_html(const bridge::Args& args, const app::AppEnv& env) {
  const auto html = args.get<std::string>("htmlContent");
  const auto template_name = args.get<std::string>("templateFilename");
  const auto output_name = args.get<json_reader::PathText>("outputFilename").text;
  // The school's images from the image cache: a document made again from its
  // snapshot carries them as the first one did; without them, the empty places.
  const auto images = args.get<std::optional<CachedImagePaths>>("schoolImages");
  const fs::path downloads = get_downloads_dir(env);
  const auto name = download_file_name(output_name);
  if (!name) throw bridge::CommandError("Invalid output filename");
  const std::string pdf = html_to_pdf::html_to_pdf_bytes(
      replace_image_placeholders(html, load_school_images(images.value_or(CachedImagePaths{}), env)),
      template_name == "caiet-cursant.html" ? html_to_pdf::Orientation::Landscape
                                            : html_to_pdf::Orientation::Portrait);
  if (!is_pdf(pdf)) throw bridge::CommandError("Failed to write PDF file: the converter's output is not a PDF");
  const fs::path output = store_in_downloads(downloads, *name, pdf, "Failed to write PDF file: ");
  open_or_fail(output, "Failed to open PDF: ");
  return path_text(output);
}

Json save_and_open_pdf(const bridge::Args& args, const app::AppEnv& env) {
  const auto encoded = args.get<std::string>("pdfBase64");
  const auto requested = args.get<json_reader::PathText>("filename").text;
  std::string bytes;
  try {
    bytes = decode_base64(encoded);
  } catch (const std::exception& e) {
    throw bridge::CommandError(std::string("Failed to decode base64: ") + e.what());
  }
  if (!is_pdf(bytes)) throw bridge::CommandError("Invalid PDF data: the bytes do not begin with %PDF-");
  const fs::path downloads = get_downloads_dir(env);
  const auto name = download_file_name(requested);
  if (!name) throw bridge::CommandError("Invalid filename");
  const fs::path output = store_in_downloads(downloads, *name, bytes, "Failed to write PDF to Downloads: ");
  open_or_fail(output, "Failed to open PDF: ");
  return path_text(output);
}

Json open_document(const bridge::Args& args, const app::AppEnv& env) {
  const fs::path path = validate_file_path(file_path(args), env);
  require_pdf_document(path);
  open_or_fail(path, "Failed to open document: ");
  return nullptr;
}

Json download_document(const bridge::Args& args, const app::AppEnv& env) {
  const fs::path source = validate_file_path(file_path(args), env);
  std::error_code ec;
  if (!fs::exists(source, ec)) throw bridge::CommandError("Source file does not exist: " + path_text(source));
  const auto name = download_file_name(source.filename().native());
  if (!name) throw bridge::CommandError("Could not extract filename from path");
  const fs::path downloads = get_downloads_dir(env);
  // Already a file of the download folder: it stays as it is.
  if (fs::equivalent(source.parent_path(), downloads, ec)) return path_text(source);
  std::string bytes;
  try {
    bytes = platform::read_file_bytes(source);
  } catch (const std::system_error& e) {
    throw bridge::CommandError("Failed to copy file to Downloads: " + e.code().message());
  }
  if (!is_pdf(bytes)) throw bridge::CommandError("Source file is not a PDF: " + path_text(source));
  return path_text(store_in_downloads(downloads, *name, bytes, "Failed to copy file to Downloads: "));
}

Json print_document(const bridge::Args& args, const app::AppEnv& env) {
  const fs::path path = validate_file_path(file_path(args), env);
  try {
    platform::start_detached({"lpr", path.native()});
  } catch (const std::exception& e) {
    throw bridge::CommandError(std::string("Failed to print: ") + e.what());
  }
  return nullptr;
}

Json delete_document_file(const bridge::Args& args, const app::AppEnv& env) {
  const fs::path path = validate_file_path(file_path(args), env);
  // Only files: never a folder, least of all one of the allowed folders
  // themselves (which lie "inside" themselves).
  std::error_code ec;
  const auto status = fs::symlink_status(path, ec);
  if (fs::is_directory(status)) throw bridge::CommandError("Failed to delete document: the path is a folder, not a file");
  if (!fs::is_regular_file(status)) throw bridge::CommandError("Failed to delete document: the path is not a regular file");
  if (!fs::remove(path, ec) || ec)
    throw bridge::CommandError("Failed to delete document: " + (ec ? ec.message() : std::string("not removed")));
  return nullptr;
}

Json save_template_file(const bridge::Args& args, const app::AppEnv& env) {
  const auto template_type = args.get<std::string>("templateType");
  const auto file_name = args.get<std::string>("fileName");
  const auto file_data = args.get<std::string>("fileData");
  const fs::path dir = get_templates_dir(env);
  std::string bytes;
  try {
    bytes = decode_base64(file_data);
  } catch (const std::exception& e) {
    throw bridge::CommandError(std::string("Failed to decode file data: ") + e.what());
  }
  if (!is_plain_name(template_type) || template_type.find("..") != std::string::npos)
    throw bridge::CommandError("Failed to save template file: invalid template type");
  const std::string last = fs::path(file_name).filename().string();
  const auto dot = last.rfind('.');
  const std::string extension = dot == std::string::npos ? "docx" : last.substr(dot + 1);
  const std::string new_name = template_type + "_" + uuid_v4() + "." + extension;
  if (!is_plain_name(new_name))
    throw bridge::CommandError("Failed to save template file: invalid file name");
  try {
    platform::write_file_atomically(dir / new_name, bytes);
  } catch (const std::system_error& e) {
    throw bridge::CommandError("Failed to save template file: " + e.code().message());
  }
  return new_name;
}

Json list_template_files(const bridge::Args&, const app::AppEnv& env) {
  const fs::path dir = get_templates_dir(env);
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) throw bridge::CommandError("Failed to read templates directory: " + ec.message());
  Json names = Json::array();
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().native();
    if (is_valid_utf8(name)) names.push_back(name);
  }
  return names;
}

}  // namespace sarvelin::documents
