#include "bridge/command_table.hpp"

#include <array>
#include <string>
#include <vector>

#include "app/app_env.hpp"
#include "commands/image_commands.hpp"
#include "documents/file_commands.hpp"
#include "documents/generate_document.hpp"
#include "system_info/system_info_commands.hpp"
#include "updater/update_commands.hpp"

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

const std::array<CommandSpec, 26>& table() {
  static const std::array<CommandSpec, 26> commands = {{
      {"cache_school_images", Runs::Task, commands::cache_school_images},
      {"generate_document_pdf", Runs::Task, documents::generate_document_pdf},
      {"generate_pdf_from_html", Runs::Task, documents::generate_pdf_from_html},
      {"save_and_open_pdf", Runs::Task, documents::save_and_open_pdf},
      {"open_document", Runs::Task, documents::open_document},
      {"download_document", Runs::Task, documents::download_document},
      {"print_document", Runs::Task, documents::print_document},
      {"delete_document_file", Runs::Task, documents::delete_document_file},
      {"list_template_files", Runs::Task, documents::list_template_files},
      {"save_template_file", Runs::Task, documents::save_template_file},
      {"check_for_updates", Runs::Task, updater::check_for_updates_command},
      {"install_update", Runs::Task, updater::install_update_command},
      {"record_update_check", Runs::Task, updater::record_update_check_command},
      {"get_system_info", Runs::AtOnce, system_info::get_system_info_command},
      {"get_network_status", Runs::AtOnce, system_info::get_network_status_command},
      {"get_performance_metrics", Runs::AtOnce, system_info::get_performance_metrics_command},
      {"health_check", Runs::AtOnce, system_info::health_check_command},
      {"generate_invoice_pdf", Runs::Task, unbuilt("generate_invoice_pdf", {"invoiceId", "studentId"}, {"data"})},
      {"generate_receipt_pdf", Runs::Task, unbuilt("generate_receipt_pdf", {"paymentId"}, {"data"})},
      {"generate_contract_pdf", Runs::Task, unbuilt("generate_contract_pdf", {"studentId", "enrollmentId"}, {"data"})},
      {"generate_certificate_pdf", Runs::Task, unbuilt("generate_certificate_pdf", {"studentId"}, {"data"})},
      {"generate_exam_request_pdf", Runs::Task, unbuilt("generate_exam_request_pdf", {"studentId"}, {"data"})},
      {"generate_criminal_record_consent_pdf", Runs::Task, unbuilt("generate_criminal_record_consent_pdf", {"studentId"}, {"data"})},
      {"delete_pdf", Runs::Task, unbuilt("delete_pdf", {"relativePath"})},
      {"get_pdf_path", Runs::Task, unbuilt("get_pdf_path", {"relativePath"})},
      {"open_pdf", Runs::Task, unbuilt("open_pdf", {"relativePath"})},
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
