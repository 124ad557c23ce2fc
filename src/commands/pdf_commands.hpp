// The form commands: six that draw one form each and write it under the
// application data folder, and three that delete, locate or open such a file
// by its path relative to that folder.
//
// The interface does not use them: it makes its documents through the HTML
// templates (the document commands), and no window's capability grants these
// commands, so a page calling one is refused. They stay callable from native
// code and are kept working and tested.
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
