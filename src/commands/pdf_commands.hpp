// The form commands: six that draw one form each and write it under the
// application data folder, and three that delete, locate or open such a file
// by its path relative to that folder.
#pragma once

#include "bridge/command.hpp"

namespace sarvelin::commands::pdf_commands {

Json generate_invoice_pdf(const bridge::Args& args, const app::AppEnv& env);
Json generate_receipt_pdf(const bridge::Args& args, const app::AppEnv& env);
Json generate_contract_pdf(const bridge::Args& args, const app::AppEnv& env);
Json generate_certificate_pdf(const bridge::Args& args, const app::AppEnv& env);
Json generate_exam_request_pdf(const bridge::Args& args, const app::AppEnv& env);
Json generate_criminal_record_consent_pdf(const bridge::Args& args, const app::AppEnv& env);
Json delete_pdf(const bridge::Args& args, const app::AppEnv& env);
Json get_pdf_path(const bridge::Args& args, const app::AppEnv& env);
Json open_pdf(const bridge::Args& args, const app::AppEnv& env);

}  // namespace sarvelin::commands::pdf_commands
