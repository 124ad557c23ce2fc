// The document file commands: convert page-filled HTML, save, open, copy to
// Downloads, print and delete document files, save and list template files.
#pragma once

#include "app/app_env.hpp"
#include "bridge/command.hpp"

namespace sarvelin::documents {

Json generate_pdf_from_html(const bridge::Args& args, const app::AppEnv& env);
Json save_and_open_pdf(const bridge::Args& args, const app::AppEnv& env);
Json open_document(const bridge::Args& args, const app::AppEnv& env);
Json download_document(const bridge::Args& args, const app::AppEnv& env);
Json print_document(const bridge::Args& args, const app::AppEnv& env);
Json delete_document_file(const bridge::Args& args, const app::AppEnv& env);
Json save_template_file(const bridge::Args& args, const app::AppEnv& env);
Json list_template_files(const bridge::Args& args, const app::AppEnv& env);

}  // namespace sarvelin::documents
