#include "bridge/command_table.hpp"

#include <array>
#include <string>
#include <vector>

#include "app/app_env.hpp"
#include "commands/pdf_commands.hpp"

namespace sarvelin::bridge {
namespace {

// Placeholder body for a command whose module is not in this build yet: it
// still reads its argument keys (texts, or records taken whole), so the page
// meets the same argument errors as with the real body.
CommandBody unbuilt(std::string_view name, std::initializer_list<std::string_view> text_keys = {},
                    std::initializer_list<std::string_view> record_keys = {}) {
  std::vector<std::string_view> texts(text_keys), records(record_keys);
  return [name, texts, records](const Args& args, const app::AppEnv&) -> Json {
    for (auto key : texts) args.get<std::string>(key);
    for (auto key : records) args.get<Json>(key);
    throw CommandError("Command " + std::string(name) + " is not built yet");
  };
}

Json health_check(const Args&, const app::AppEnv&) { return "OK"; }

const std::array<CommandSpec, 26>& table() {
  static const std::array<CommandSpec, 26> commands = {{
      {"cache_school_images", Runs::Task, unbuilt("cache_school_images", {"schoolId"})},
      {"generate_document_pdf", Runs::Task, unbuilt("generate_document_pdf", {}, {"request"})},
      {"generate_pdf_from_html", Runs::Task, unbuilt("generate_pdf_from_html", {"htmlContent", "templateFilename", "outputFilename"})},
      {"save_and_open_pdf", Runs::Task, unbuilt("save_and_open_pdf", {"pdfBase64", "filename"})},
      {"open_document", Runs::Task, unbuilt("open_document", {"filePath"})},
      {"download_document", Runs::Task, unbuilt("download_document", {"filePath"})},
      {"print_document", Runs::Task, unbuilt("print_document", {"filePath"})},
      {"delete_document_file", Runs::Task, unbuilt("delete_document_file", {"filePath"})},
      {"list_template_files", Runs::Task, unbuilt("list_template_files")},
      {"save_template_file", Runs::Task, unbuilt("save_template_file", {"templateType", "fileName", "fileData"})},
      {"check_for_updates", Runs::Task, unbuilt("check_for_updates", {"schoolId", "supabaseUrl", "supabaseKey", "accessToken"})},
      {"install_update", Runs::Task, unbuilt("install_update")},
      {"record_update_check", Runs::Task, unbuilt("record_update_check", {"schoolId", "currentVersion", "supabaseUrl", "supabaseKey", "accessToken"})},
      {"get_system_info", Runs::AtOnce, unbuilt("get_system_info")},
      {"get_network_status", Runs::AtOnce, unbuilt("get_network_status")},
      {"get_performance_metrics", Runs::AtOnce, unbuilt("get_performance_metrics")},
      {"health_check", Runs::AtOnce, health_check},
      {"generate_invoice_pdf", Runs::Task, commands::pdf_commands::generate_invoice_pdf},
      {"generate_receipt_pdf", Runs::Task, commands::pdf_commands::generate_receipt_pdf},
      {"generate_contract_pdf", Runs::Task, commands::pdf_commands::generate_contract_pdf},
      {"generate_certificate_pdf", Runs::Task, commands::pdf_commands::generate_certificate_pdf},
      {"generate_exam_request_pdf", Runs::Task, commands::pdf_commands::generate_exam_request_pdf},
      {"generate_criminal_record_consent_pdf", Runs::Task, commands::pdf_commands::generate_criminal_record_consent_pdf},
      {"delete_pdf", Runs::Task, commands::pdf_commands::delete_pdf},
      {"get_pdf_path", Runs::Task, commands::pdf_commands::get_pdf_path},
      {"open_pdf", Runs::Task, commands::pdf_commands::open_pdf},
  }};
  return commands;
}

}  // namespace

std::span<const CommandSpec> command_table() { return table(); }

const CommandSpec* find_command(std::string_view name) {
  for (const auto& spec : table())
    if (spec.name == name) return &spec;
  return nullptr;
}

}  // namespace sarvelin::bridge
