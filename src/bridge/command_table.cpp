/*
 * Holds the fixed table that maps a command name to its body, where it runs and whether it counts
 * as document work. The bridge's dispatcher looks a name up here and then either answers on the
 * calling thread or posts to the worker pool. A row only makes a command known; page access is
 * decided separately by the allow list, so get_system_info has a row yet the default list refuses
 * it to pages.
 */
#include "bridge/command_table.hpp"

#include <array>
#include <string>

#include "app/app_env.hpp"
#include "commands/image_commands.hpp"
#include "commands/pdf_commands.hpp"
#include "documents/file_commands.hpp"
#include "documents/generate_document.hpp"
#include "system_info/system_info_commands.hpp"
#include "updater/update_commands.hpp"

namespace sarvelin::bridge {
namespace {

const std::array<CommandSpec, 26>& table() {
  // The array size must equal the number of rows: one row too many does not compile, while one too
  // few leaves a spec with an empty name and an empty body. Rows without a fourth value keep
  // Work::Other, so they are not counted as document work.
  static const std::array<CommandSpec, 26> commands = {{
      {"cache_school_images", Runs::Task, commands::cache_school_images},
      {"generate_document_pdf", Runs::Task, documents::generate_document_pdf, Work::Document},
      {"generate_pdf_from_html", Runs::Task, documents::generate_pdf_from_html, Work::Document},
      {"save_and_open_pdf", Runs::Task, documents::save_and_open_pdf, Work::Document},
      {"open_document", Runs::Task, documents::open_document},
      {"download_document", Runs::Task, documents::download_document, Work::Document},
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
      {"generate_invoice_pdf", Runs::Task, commands::pdf_commands::generate_invoice_pdf, Work::Document},
      {"generate_receipt_pdf", Runs::Task, commands::pdf_commands::generate_receipt_pdf, Work::Document},
      {"generate_contract_pdf", Runs::Task, commands::pdf_commands::generate_contract_pdf, Work::Document},
      {"generate_certificate_pdf", Runs::Task, commands::pdf_commands::generate_certificate_pdf, Work::Document},
      {"generate_exam_request_pdf", Runs::Task, commands::pdf_commands::generate_exam_request_pdf, Work::Document},
      {"generate_criminal_record_consent_pdf", Runs::Task, commands::pdf_commands::generate_criminal_record_consent_pdf, Work::Document},
      {"delete_pdf", Runs::Task, commands::pdf_commands::delete_pdf},
      {"get_pdf_path", Runs::Task, commands::pdf_commands::get_pdf_path},
      {"open_pdf", Runs::Task, commands::pdf_commands::open_pdf},
  }};
  return commands;
}

}  // namespace

std::span<const CommandSpec> command_table() { return table(); }

// Compares the exact name row by row; the first match wins, so a second row with the same name
// would never be reached. A posted task may keep the pointer, because the table is static and
// constant.
const CommandSpec* find_command(std::string_view name) {
  for (const auto& spec : table())
    if (spec.name == name) return &spec;
  return nullptr;
}

}  // namespace sarvelin::bridge
