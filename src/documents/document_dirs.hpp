// The document folders under the application data folder, and the one check
// for file paths that come from the page.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/app_env.hpp"

namespace sarvelin::documents {

// Each getter creates its folder (with missing parents) inside the data
// folder and returns its canonical path; a folder that a link would take out
// of the data folder is refused. On failure it throws bridge::CommandError
// with the folder's message.
std::filesystem::path get_documents_dir(const app::AppEnv& env);
std::filesystem::path get_templates_dir(const app::AppEnv& env);
std::filesystem::path get_student_docs_dir(const app::AppEnv& env, const std::string& student_id);

// A path from the page: no "..", made canonical (so the file must exist), and
// inside the data folder or a download folder (never the whole home folder,
// see platform::download_folder_choices). Returns the canonical path; throws
// bridge::CommandError otherwise.
std::filesystem::path validate_file_path(const std::string& input, const app::AppEnv& env);

}  // namespace sarvelin::documents
