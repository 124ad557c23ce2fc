/*
 * Binds the school, instructor, professor and vehicle records to the keys under which JSON carries
 * them. Each schema() builds its table of keys and member pointers once, on the first call, and
 * later calls return a reference to that same object. The tables hold no record data, only the way
 * into a record.
 */
#include "documents/records/catalog_records.hpp"

namespace sarvelin::documents {

// The members name, address, city, county, phone and email are plain strings; the rest are
// std::optional and can tell a missing value from an empty text. The chain passes no flag for
// this, so the member's type carries it.
const json_reader::RecordSchema<SchoolData>& SchoolData::schema() {
  // Keys are separate from member names: renaming a member leaves the JSON as it is, while editing
  // a key breaks senders of the old one. The stamp has two spellings, school_stamp_url and
  // stamp_cached_path.
  static const auto s = json_reader::RecordSchema<SchoolData>("SchoolData")
                            .field("name", &SchoolData::name)
                            .field("cui", &SchoolData::cui)
                            .field("reg_com", &SchoolData::reg_com)
                            .field("authorization_number", &SchoolData::authorization_number)
                            .field("address", &SchoolData::address)
                            .field("city", &SchoolData::city)
                            .field("county", &SchoolData::county)
                            .field("phone", &SchoolData::phone)
                            .field("email", &SchoolData::email)
                            .field("director_name", &SchoolData::director_name)
                            .field("manager_name", &SchoolData::manager_name)
                            .field("secretary_name", &SchoolData::secretary_name)
                            .field("logo_url", &SchoolData::logo_url)
                            .field("director_signature_url", &SchoolData::director_signature_url)
                            .field("manager_signature_url", &SchoolData::manager_signature_url)
                            .field("secretary_signature_url", &SchoolData::secretary_signature_url)
                            .field("school_stamp_url", &SchoolData::school_stamp_url)
                            .field("logo_cached_path", &SchoolData::logo_cached_path)
                            .field("director_signature_cached_path", &SchoolData::director_signature_cached_path)
                            .field("manager_signature_cached_path", &SchoolData::manager_signature_cached_path)
                            .field("secretary_signature_cached_path", &SchoolData::secretary_signature_cached_path)
                            .field("stamp_cached_path", &SchoolData::stamp_cached_path);
  return s;
}

// All three members are optional, so a record with only a name leaves license and license_date as
// nullopt.
const json_reader::RecordSchema<InstructorData>& InstructorData::schema() {
  static const auto s = json_reader::RecordSchema<InstructorData>("InstructorData")
                            .field("name", &InstructorData::name)
                            .field("license", &InstructorData::license)
                            .field("license_date", &InstructorData::license_date);
  return s;
}

const json_reader::RecordSchema<ProfessorData>& ProfessorData::schema() {
  // Both certificate dates are bound as plain text, with no format given here.
  static const auto s = json_reader::RecordSchema<ProfessorData>("ProfessorData")
                            .field("name", &ProfessorData::name)
                            .field("certificate_series", &ProfessorData::certificate_series)
                            .field("certificate_number", &ProfessorData::certificate_number)
                            .field("certificate_issue_date", &ProfessorData::certificate_issue_date)
                            .field("certificate_expiry", &ProfessorData::certificate_expiry);
  return s;
}

// Serves both the vehicle and the trailer of a document request, so a key added here applies to
// both.
const json_reader::RecordSchema<VehicleData>& VehicleData::schema() {
  static const auto s = json_reader::RecordSchema<VehicleData>("VehicleData")
                            .field("registration_number", &VehicleData::registration_number);
  return s;
}

}  // namespace sarvelin::documents
