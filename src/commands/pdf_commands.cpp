/*
 * Draws forms as PDF files under the application data folder and acts on such files by relative
 * path. A generating command reads its arguments, draws, checks the ids, and leaves folder, file
 * name and writing to store, which answers the path relative to the data folder. That answer is
 * the form of path that the delete, locate and open commands take, and they pass it through
 * checked_path before using the file. Failures caught on the way are reported as CommandError.
 */
#include "commands/pdf_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "app/app_env.hpp"
#include "pdf/form_error.hpp"
#include "pdf/templates/forms.hpp"
#include "pdf/utils/utf8.hpp"
#include "platform/atomic_file.hpp"
#include "platform/child_process.hpp"
#include "platform/safe_path.hpp"

namespace sarvelin::commands::pdf_commands {
namespace fs = std::filesystem;
using bridge::CommandError;
using pdf::templates::PdfBytes;

namespace {

const std::string kTraversal = "Invalid path: traversal not allowed";
const std::string kOutside = "Path outside allowed directory";

// Draws the form; a drawing failure is the command's answer unchanged.
template <class Draw>
PdfBytes draw(Draw&& draw_form) {
  try {
    return draw_form();
  } catch (const pdf::FormError& e) {
    throw CommandError(e.what());
  }
}

// Ids become parts of folder and file names, so a slash or ".." anywhere in one is refused. The
// test is on the text alone: "a..b" is refused too, although it would name a single entry.
void check_ids(std::initializer_list<const std::string*> ids) {
  for (const auto* id : ids)
    if (id->find('/') != std::string::npos || id->find("..") != std::string::npos) throw CommandError(kTraversal);
}

// An id or relative path as the commands read it: empty, "." and NUL are
// refused by the reader before anything is touched.
std::string path_text(const bridge::Args& args, std::string_view key) {
  return args.get<json_reader::PathText>(key).text;
}

const fs::path& data_dir(const app::AppEnv& env) {
  // Joining onto an empty path would give one relative to the working directory, so an unknown
  // data folder stops the command here.
  if (env.data_dir.empty()) throw CommandError("Failed to get app data directory: no data folder is known");
  return env.data_dir;
}

// The folder, resolved component by component, must stay inside the data
// folder (a link planted in it must not carry the file elsewhere).
fs::path create_folder(const app::AppEnv& env, const std::string& relative_folder) {
  try {
    return platform::create_folders_inside(data_dir(env), relative_folder);
  } catch (const platform::OutsideRootError&) {
    throw CommandError(kOutside);
  } catch (const std::system_error& e) {
    throw CommandError("Failed to create documents directory: " + e.code().message());
  }
}

std::string seconds_since_epoch() {
  using namespace std::chrono;
  return std::to_string(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

// A failed write never leaves a partial file over a good one; forms hold
// personal data, so only the user may read them.
void write_replacing(const fs::path& target, const PdfBytes& bytes) {
  try {
    // The view borrows the form's bytes without copying them, so it is valid only while `bytes`
    // lives.
    platform::write_file_atomically(
        target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0600);
  } catch (const std::system_error& e) {
    throw CommandError("Failed to write PDF file: " + std::string(std::strerror(e.code().value())));
  }
}

// Steps after drawing, shared by the six generating commands.
std::string store(const app::AppEnv& env, const PdfBytes& bytes, const std::string& relative_folder,
                  const std::string& prefix, const std::string* id) {
  const fs::path folder = create_folder(env, relative_folder);
  // With the prefix "invoice_" and the id "7" the name is "invoice_7.pdf", so drawing the same id
  // again replaces the file. Without an id the current time in seconds takes its place.
  const std::string file_name = prefix + (id != nullptr ? *id : seconds_since_epoch()) + ".pdf";
  write_replacing(folder / file_name, bytes);
  // Built from the relative folder, not from the resolved one, so that checked_path can join it to
  // the data folder again: "documents/12/invoice_7.pdf".
  return relative_folder + "/" + file_name;
}

// The one check of a relative path given to delete_pdf, get_pdf_path and
// open_pdf; answers the joined path of an existing entry inside the folder.
fs::path checked_path(const app::AppEnv& env, const std::string& relative_path) {
  // An absolute relative_path replaces the data folder in this join, so the confinement test below
  // is what has to refuse it, not the search for "..".
  const fs::path joined = data_dir(env) / relative_path;
  if (relative_path.find("..") != std::string::npos) throw CommandError(kTraversal);
  std::error_code ec;
  // canonical follows links and fails on a missing entry, so a missing file is answered here as
  // "Invalid path". The later exists test covers an entry that disappears in between.
  const fs::path canonical = fs::canonical(joined, ec);
  if (ec) throw CommandError("Invalid path: " + ec.message());
  if (!platform::confined_path(canonical.string(), {env.data_dir})) throw CommandError(kOutside);
  if (!fs::exists(joined, ec)) throw CommandError("PDF file not found: " + relative_path);
  // The joined path is answered, not the canonical one, so that when the last component is a link,
  // delete_pdf removes the link and not its target.
  return joined;
}

}  // namespace

// The generating commands share this order: arguments, drawing, id check, storing. A form that
// cannot be drawn is therefore reported before a bad id, and nothing is written until both have
// passed.
Json generate_invoice_pdf(const bridge::Args& args, const app::AppEnv& env) {
  const auto data = args.get<pdf::models::InvoiceData>("data");
  const auto invoice_id = path_text(args, "invoiceId");
  const auto student_id = path_text(args, "studentId");
  const auto bytes = draw([&] { return pdf::templates::generate_invoice(data); });
  check_ids({&invoice_id, &student_id});
  return store(env, bytes, "documents/" + student_id, "invoice_", &invoice_id);
}

Json generate_receipt_pdf(const bridge::Args& args, const app::AppEnv& env) {
  const auto data = args.get<pdf::models::ReceiptData>("data");
  const auto payment_id = path_text(args, "paymentId");
  const auto bytes = draw([&] { return pdf::templates::generate_receipt(data); });
  check_ids({&payment_id});
  // Receipts share one folder with no student in the path, so the payment id alone keeps them
  // apart.
  return store(env, bytes, "documents/receipts", "receipt_", &payment_id);
}

Json generate_contract_pdf(const bridge::Args& args, const app::AppEnv& env) {
  const auto data = args.get<pdf::models::ContractData>("data");
  const auto student_id = path_text(args, "studentId");
  const auto enrollment_id = path_text(args, "enrollmentId");
  // The data folder is passed as it stands, possibly empty, because data_dir tests it only later,
  // when store creates the folder.
  const auto bytes = draw([&] { return pdf::templates::generate_contract(data, env.data_dir); });
  check_ids({&student_id, &enrollment_id});
  return store(env, bytes, "documents/" + student_id, "contract_", &enrollment_id);
}

Json generate_certificate_pdf(const bridge::Args& args, const app::AppEnv& env) {
  const auto data = args.get<pdf::models::CertificateData>("data");
  const auto student_id = path_text(args, "studentId");
  const auto bytes = draw([&] { return pdf::templates::generate_certificate(data); });
  check_ids({&student_id});
  return store(env, bytes, "documents/" + student_id, "certificate_", nullptr);
}

Json generate_exam_request_pdf(const bridge::Args& args, const app::AppEnv& env) {
  const auto data = args.get<pdf::models::ExamRequestData>("data");
  const auto student_id = path_text(args, "studentId");
  const auto bytes = draw([&] { return pdf::templates::generate_exam_request(data); });
  check_ids({&student_id});
  return store(env, bytes, "documents/" + student_id, "exam_request_", nullptr);
}

Json generate_criminal_record_consent_pdf(const bridge::Args& args, const app::AppEnv& env) {
  const auto data = args.get<pdf::models::CriminalRecordConsentData>("data");
  const auto student_id = path_text(args, "studentId");
  const auto bytes = draw([&] { return pdf::templates::generate_criminal_record_consent(data); });
  check_ids({&student_id});
  return store(env, bytes, "documents/" + student_id, "criminal_record_consent_", nullptr);
}

Json delete_pdf(const bridge::Args& args, const app::AppEnv& env) {
  const auto relative_path = path_text(args, "relativePath");
  const fs::path path = checked_path(env, relative_path);
  std::error_code ec;
  // fs::remove would also delete an empty directory, so directories are refused first.
  // symlink_status does not follow links, so a link to a directory passes this test and is itself
  // removed.
  if (fs::is_directory(fs::symlink_status(path, ec))) throw CommandError("Failed to delete PDF: Is a directory");
  // remove answers false without setting an error when the entry is already gone, so both results
  // are tested.
  if (!fs::remove(path, ec) || ec) throw CommandError("Failed to delete PDF: " + ec.message());
  return nullptr;
}

Json get_pdf_path(const bridge::Args& args, const app::AppEnv& env) {
  const auto relative_path = path_text(args, "relativePath");
  const std::string path = checked_path(env, relative_path).string();
  // File names on disk may hold any bytes, while nlohmann::json by default throws when it
  // serialises text that is not UTF-8, so such a path is refused here.
  if (!pdf::utils::is_valid_utf8(path)) throw CommandError("Invalid file path");
  return path;
}

Json open_pdf(const bridge::Args& args, const app::AppEnv& env) {
  const auto relative_path = path_text(args, "relativePath");
  // Kept outside the try block so that a refused path keeps its own message, without the "Failed
  // to open PDF" prefix.
  const fs::path path = checked_path(env, relative_path);
  try {
    platform::open_with_default_app(path.string());
  } catch (const std::exception& e) {
    throw CommandError(std::string("Failed to open PDF: ") + e.what());
  }
  return nullptr;
}

}  // namespace sarvelin::commands::pdf_commands
