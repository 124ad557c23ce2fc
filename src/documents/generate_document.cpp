/*
 * Turns a document request into a PDF below the student's folder. fill_document builds the data
 * map, fetches the template and puts in the cached images and then the text. generate_document
 * fills first, checks the output path, creates the folders, checks what already stands at the
 * output name and only then converts. The command at the end unpacks the request and answers the
 * path as text.
 */
#include "documents/generate_document.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#include "core/base64.hpp"
#include "documents/data_map.hpp"
#include "documents/document_dirs.hpp"
#include "documents/html_to_pdf/converter.hpp"
#include "documents/text_utils.hpp"
#include "platform/safe_path.hpp"

namespace sarvelin::documents {
namespace fs = std::filesystem;
namespace {

// generate_pdf_from_html compares with the same literal, so a renamed template has to change in
// both places.
constexpr std::string_view kLandscapeTemplate = "caiet-cursant.html";

std::optional<std::string> read_image(const std::optional<std::string>& path, const fs::path& image_cache) {
  if (!path) return std::nullopt;
  // Only images the cache wrote: the page cannot make us inline any file.
  const auto confined = platform::confined_path(*path, {image_cache});
  if (!confined) return std::nullopt;
  std::ifstream in(*confined, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return encode_base64(bytes.str());
}

// Keeps what follows the last slash, so "a/b/caiet-cursant.html" and "caiet-cursant.html" select
// the same template and the same orientation.
std::string template_name(const std::string& template_path) {
  const auto slash = template_path.rfind('/');
  return slash == std::string::npos ? template_path : template_path.substr(slash + 1);
}

// Only path is resolved here, so root must already be canonical. A path that cannot be resolved,
// such as a link to a missing target, counts as outside.
bool is_inside_canonical(const fs::path& path, const fs::path& root) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(path, ec);
  return !ec && platform::is_inside(canonical, root);
}

}  // namespace

SchoolImages load_school_images(const CachedImagePaths& paths, const app::AppEnv& env) {
  const fs::path cache = env.data_dir / "image_cache";
  // The values are matched by position: logo, director, manager, secretary, stamp. The overload
  // below packs its paths in the same order, so a swap in either would put an image in the wrong
  // place.
  return SchoolImages{read_image(paths.logo_path, cache), read_image(paths.director_signature_path, cache),
                      read_image(paths.manager_signature_path, cache),
                      read_image(paths.secretary_signature_path, cache), read_image(paths.stamp_path, cache)};
}

SchoolImages load_school_images(const SchoolData& school, const app::AppEnv& env) {
  return load_school_images(CachedImagePaths{school.logo_cached_path, school.director_signature_cached_path,
                                             school.manager_signature_cached_path,
                                             school.secretary_signature_cached_path, school.stamp_cached_path},
                            env);
}

std::string fill_document(const GenerateDocumentRequest& request, const app::AppEnv& env,
                          const TemplateSource& templates) {
  const DataMap map = build_data_map(request);
  const std::string html = get_bundled_template(template_name(request.template_path), templates);
  // Images go in before the text, so a value from the request that happens to contain an image
  // placeholder is not expanded into an image.
  return replace_placeholders(replace_image_placeholders(html, load_school_images(request.school, env)), map);
}

fs::path generate_document(const GenerateDocumentRequest& request, const app::AppEnv& env,
                           const TemplateSource& templates) {
  const std::string name = template_name(request.template_path);
  const std::string html = fill_document(request, env, templates);

  const fs::path relative(request.output_path);
  const fs::path file_name = fit_file_name(relative.filename().native());
  // An absolute path would replace the student's folder when joined to it, and a NUL byte would
  // end the name early in system calls. The file name is tested after fitting, since that is the
  // name written. For "2024/cert.pdf" the parent "2024" is created below the student's folder and
  // "cert.pdf" is written in it.
  if (request.output_path.empty() || relative.is_absolute() || request.output_path.find("..") != std::string::npos ||
      request.output_path.find('\0') != std::string::npos || file_name.empty() || file_name == "." ||
      !is_plain_name(request.student.id))
    throw bridge::CommandError("Invalid output path");

  // Every folder is resolved before anything is made: the student's folder
  // inside the data folder, the output's folder inside the student's.
  const fs::path folder = get_student_docs_dir(env, request.student.id);
  fs::path output_folder;
  try {
    output_folder = platform::create_folders_inside(folder, relative.parent_path());
  } catch (const platform::OutsideRootError&) {
    throw bridge::CommandError("Path traversal detected");
  } catch (const std::system_error& e) {
    throw bridge::CommandError("Failed to create output directory: " + e.code().message());
  }
  const fs::path output = output_folder / file_name;
  std::error_code ec;
  // symlink_status looks at the entry itself, so a dangling link counts as existing and is then
  // refused because it cannot be resolved. A name not yet taken skips the second test, which would
  // fail for it.
  if (fs::exists(fs::symlink_status(output, ec)) && !is_inside_canonical(output, folder))
    throw bridge::CommandError("Path traversal detected");

  const auto orientation = name == kLandscapeTemplate ? html_to_pdf::Orientation::Landscape
                                                      : html_to_pdf::Orientation::Portrait;
  // An earlier PDF of the same name is replaced here, unlike in the download folder, where a new
  // name is chosen.
  html_to_pdf::html_to_pdf(html, output, orientation);
  // The answer is the path as the page named it (its file name fitted), not the resolved one.
  return env.data_dir / "documents" / "generated" / request.student.id / relative.parent_path() / file_name;
}

// Leaves the template source at its default, the embedded templates; the parameter lets other
// callers supply their own.
Json generate_document_pdf(const bridge::Args& args, const app::AppEnv& env) {
  const auto request = args.get<GenerateDocumentRequest>("request");
  return path_text(generate_document(request, env));
}

}  // namespace sarvelin::documents
