// The student as a document sees it: one flat record of texts, read from the
// `student` member of a document request. Only the first three are required.
#pragma once

#include <optional>
#include <string>

#include "core/json_reader.hpp"

namespace sarvelin::documents {

// Members and schema() entries match one to one, in the same order, so a member added here needs
// its entry in the chain at the same place. The required members are exactly those typed
// std::string; making one of them optional, or the reverse, changes what a request has to contain.
struct StudentData {
  std::string id;
  std::string first_name;
  std::string last_name;
  // From here on a missing value is nullopt, which differs from a value sent as an empty text;
  // test the optional before reading it.
  std::optional<std::string> previous_name;
  std::optional<std::string> father_initial;
  std::optional<std::string> father_name;
  std::optional<std::string> mother_name;
  std::optional<std::string> citizenship;
  std::optional<std::string> cnp;
  // Dates in this record are text and carry no guarantee of format, so they cannot be compared as
  // dates without parsing.
  std::optional<std::string> birth_date;
  std::optional<std::string> birth_place;
  std::optional<std::string> birth_county;
  std::optional<std::string> birth_country;
  std::optional<std::string> gender;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> address;
  std::optional<std::string> address_number;
  std::optional<std::string> city;
  std::optional<std::string> county;
  std::optional<std::string> postal_code;
  std::optional<std::string> id_document_type;
  std::optional<std::string> id_series;
  std::optional<std::string> id_number;
  std::optional<std::string> id_issued_by;
  std::optional<std::string> id_issue_date;
  std::optional<std::string> id_expiry_date;
  std::optional<std::string> emergency_contact_name;
  std::optional<std::string> emergency_contact_phone;
  std::optional<std::string> emergency_contact_relationship;
  std::optional<std::string> enrollment_date;
  std::optional<std::string> enrollment_number;
  std::optional<std::string> completion_date;
  std::optional<std::string> status;
  std::optional<std::string> category;
  std::optional<std::string> category_code;
  std::optional<std::string> arr_registry;
  std::optional<std::string> series;
  std::optional<std::string> group;
  std::optional<std::string> medical_certificate_number;
  std::optional<std::string> medical_certificate_date;
  std::optional<std::string> medical_certificate_expiry;
  std::optional<std::string> medical_facility;

  // One table for the whole program, not one per student.
  static const json_reader::RecordSchema<StudentData>& schema();
};

}  // namespace sarvelin::documents
