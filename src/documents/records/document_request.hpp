// The two records that cross the bridge for document work: the request of
// generate_document_pdf and the answer of cache_school_images.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/json.hpp"
#include "core/json_reader.hpp"
#include "documents/records/catalog_records.hpp"
#include "documents/records/invoice_data.hpp"
#include "documents/records/student_data.hpp"

namespace sarvelin::documents {

struct GenerateDocumentRequest {
  std::string template_path;  // only the part after the last "/" names the template
  std::string output_path;    // relative to the student's folder
  StudentData student;
  SchoolData school;
  std::optional<InvoiceData> invoice;
  std::optional<InstructorData> instructor;
  std::optional<ProfessorData> professor;
  std::optional<VehicleData> vehicle;
  std::optional<VehicleData> trailer;
  std::map<std::string, std::string> field_mappings;  // read and checked, not used

  static const json_reader::RecordSchema<GenerateDocumentRequest>& schema();
};

// Where the school's five images lie on disk after caching; null when none.
struct CachedImagePaths {
  std::optional<std::string> logo_path;
  std::optional<std::string> director_signature_path;
  std::optional<std::string> manager_signature_path;
  std::optional<std::string> secretary_signature_path;
  std::optional<std::string> stamp_path;

  static const json_reader::RecordSchema<CachedImagePaths>& schema();
};

// Always all five keys, in this order.
Json to_json(const CachedImagePaths& paths);

}  // namespace sarvelin::documents
