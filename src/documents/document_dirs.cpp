/*
 * Resolves the document folders below the data folder and confines file paths that arrive as text.
 * The getters go through created, which passes a path relative to the data folder to
 * platform::create_folders_inside and puts the caller's message before the cause of a failure.
 * validate_file_path makes no folder: it resolves the input and the candidate roots, then compares
 * the resolved paths.
 */
#include "documents/document_dirs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "bridge/command.hpp"
#include "documents/text_utils.hpp"
#include "platform/safe_path.hpp"
#include "platform/user_dirs.hpp"

namespace sarvelin::documents {
namespace fs = std::filesystem;
namespace {

fs::path data_dir(const app::AppEnv& env) {
  // An empty folder would turn "documents" into a path relative to the working directory, so it
  // stops here.
  if (env.data_dir.empty()) throw bridge::CommandError("Failed to get app data directory: no data folder is known");
  return env.data_dir;
}

fs::path created(const app::AppEnv& env, const fs::path& relative, const std::string& message) {
  try {
    return platform::create_folders_inside(data_dir(env), relative);
  } catch (const platform::OutsideRootError& e) {
    throw bridge::CommandError(message + e.what());
  } catch (const std::system_error& e) {
    throw bridge::CommandError(message + e.code().message());
  }
}

}  // namespace

fs::path get_documents_dir(const app::AppEnv& env) {
  return created(env, "documents", "Failed to create documents directory: ");
}

fs::path get_templates_dir(const app::AppEnv& env) {
  // Called for its error alone: trouble with the parent folder is reported under the documents
  // message.
  get_documents_dir(env);
  return created(env, fs::path("documents") / "templates", "Failed to create templates directory: ");
}

fs::path get_student_docs_dir(const app::AppEnv& env, const std::string& student_id) {
  if (!is_plain_name(student_id))
    throw bridge::CommandError("Failed to create student documents directory: the student id is not a plain folder name");
  get_documents_dir(env);
  return created(env, fs::path("documents") / "generated" / student_id,
                 "Failed to create student documents directory: ");
}

fs::path validate_file_path(const std::string& input, const app::AppEnv& env) {
  // A plain text search, so a name such as "a..b.pdf" is refused too.
  if (input.find("..") != std::string::npos) throw bridge::CommandError("Invalid file path: path traversal detected");
  std::error_code ec;
  const fs::path canonical = fs::canonical(input, ec);
  if (ec) throw bridge::CommandError("Invalid file path: " + ec.message());
  std::vector<fs::path> roots = {env.data_dir};
  for (const auto& folder : platform::download_folder_choices(env.downloads_dir)) roots.push_back(folder);
  for (const auto& root : roots) {
    if (root.empty()) continue;
    // Both sides must be canonical, or a root reached through a link would not match. A root that
    // cannot be resolved is passed over for the next one.
    const fs::path canonical_root = fs::canonical(root, ec);
    if (!ec && platform::is_inside(canonical, canonical_root)) return canonical;
  }
  throw bridge::CommandError("File path is outside allowed directories");
}

}  // namespace sarvelin::documents
