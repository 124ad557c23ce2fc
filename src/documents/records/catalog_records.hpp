// The school and catalog entries a document request carries. The native side
// only reads them.
#pragma once

#include <optional>
#include <string>

#include "core/json_reader.hpp"

namespace sarvelin::documents {

// The school profile, with the local paths of its cached images.
struct SchoolData {
  std::string name;
  std::optional<std::string> cui;
  std::optional<std::string> reg_com;
  std::optional<std::string> authorization_number;
  std::string address;
  std::string city;
  std::string county;
  std::string phone;
  std::string email;
  std::optional<std::string> director_name;
  std::optional<std::string> manager_name;
  std::optional<std::string> secretary_name;
  std::optional<std::string> logo_url;
  std::optional<std::string> director_signature_url;
  std::optional<std::string> manager_signature_url;
  std::optional<std::string> secretary_signature_url;
  std::optional<std::string> school_stamp_url;
  std::optional<std::string> logo_cached_path;
  std::optional<std::string> director_signature_cached_path;
  std::optional<std::string> manager_signature_cached_path;
  std::optional<std::string> secretary_signature_cached_path;
  std::optional<std::string> stamp_cached_path;

  static const json_reader::RecordSchema<SchoolData>& schema();
};

// The driving instructor.
struct InstructorData {
  std::optional<std::string> name;
  std::optional<std::string> license;
  std::optional<std::string> license_date;

  static const json_reader::RecordSchema<InstructorData>& schema();
};

// The theory teacher.
struct ProfessorData {
  std::optional<std::string> name;
  std::optional<std::string> certificate_series;
  std::optional<std::string> certificate_number;
  std::optional<std::string> certificate_issue_date;
  std::optional<std::string> certificate_expiry;

  static const json_reader::RecordSchema<ProfessorData>& schema();
};

// A vehicle or a trailer.
struct VehicleData {
  std::optional<std::string> registration_number;

  static const json_reader::RecordSchema<VehicleData>& schema();
};

}  // namespace sarvelin::documents
