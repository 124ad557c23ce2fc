// generate_document_pdf: one document request into one PDF in the student's folder.
#pragma once

#include <filesystem>

#include "app/app_env.hpp"
#include "bridge/command.hpp"
#include "documents/bundled_templates.hpp"
#include "documents/records/document_request.hpp"
#include "documents/template_filler.hpp"

namespace sarvelin::documents {

// The cached images named by the school record, read and base64-encoded. A
// path outside the data folder's image cache, or a file that cannot be read,
// gives an absent image.
SchoolImages load_school_images(const CachedImagePaths& paths, const app::AppEnv& env);
SchoolImages load_school_images(const SchoolData& school, const app::AppEnv& env);

// The filled HTML of the request's template.
std::string fill_document(const GenerateDocumentRequest& request, const app::AppEnv& env,
                          const TemplateSource& templates = embedded_template);

// Fills, converts and answers the PDF's path (the student's folder joined with
// the request's output path). Throws bridge::CommandError.
std::filesystem::path generate_document(const GenerateDocumentRequest& request, const app::AppEnv& env,
                                        const TemplateSource& templates = embedded_template);

// Command body; argument `request`.
Json generate_document_pdf(const bridge::Args& args, const app::AppEnv& env);

}  // namespace sarvelin::documents
