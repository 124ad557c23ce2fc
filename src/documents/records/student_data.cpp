/*
 * Describes to the JSON reader how a student record is laid out, as one long chain that pairs each
 * key with the member it fills. The table is built on the first call of schema() and shared by
 * later calls. It covers all members of the struct, in the order of their declaration, and every
 * key is spelled like its member. Comparing the two lists side by side is therefore enough to find
 * a forgotten or misplaced entry.
 */
#include "documents/records/student_data.hpp"

namespace sarvelin::documents {

// Field order matters: it is the array form's order and the order in which a
// missing required field is reported.
const json_reader::RecordSchema<StudentData>& StudentData::schema() {
  // A new field inserted in the middle shifts the array positions of those after it: one placed
  // before cnp, now the ninth entry, would make cnp the tenth, and senders of the array form would
  // have to shift with it. Appending at the end keeps the existing positions. If first_name and
  // last_name are both missing, first_name is the one reported, as it comes earlier. A member left
  // out of this chain is not filled from JSON and keeps its default, nullopt for an optional one.
  static const auto s = json_reader::RecordSchema<StudentData>("StudentData")
                            .field("id", &StudentData::id)
                            .field("first_name", &StudentData::first_name)
                            .field("last_name", &StudentData::last_name)
                            .field("previous_name", &StudentData::previous_name)
                            .field("father_initial", &StudentData::father_initial)
                            .field("father_name", &StudentData::father_name)
                            .field("mother_name", &StudentData::mother_name)
                            .field("citizenship", &StudentData::citizenship)
                            .field("cnp", &StudentData::cnp)
                            .field("birth_date", &StudentData::birth_date)
                            .field("birth_place", &StudentData::birth_place)
                            .field("birth_county", &StudentData::birth_county)
                            .field("birth_country", &StudentData::birth_country)
                            .field("gender", &StudentData::gender)
                            .field("email", &StudentData::email)
                            .field("phone", &StudentData::phone)
                            .field("address", &StudentData::address)
                            .field("address_number", &StudentData::address_number)
                            .field("city", &StudentData::city)
                            .field("county", &StudentData::county)
                            .field("postal_code", &StudentData::postal_code)
                            .field("id_document_type", &StudentData::id_document_type)
                            .field("id_series", &StudentData::id_series)
                            .field("id_number", &StudentData::id_number)
                            .field("id_issued_by", &StudentData::id_issued_by)
                            .field("id_issue_date", &StudentData::id_issue_date)
                            .field("id_expiry_date", &StudentData::id_expiry_date)
                            .field("emergency_contact_name", &StudentData::emergency_contact_name)
                            .field("emergency_contact_phone", &StudentData::emergency_contact_phone)
                            .field("emergency_contact_relationship", &StudentData::emergency_contact_relationship)
                            .field("enrollment_date", &StudentData::enrollment_date)
                            .field("enrollment_number", &StudentData::enrollment_number)
                            .field("completion_date", &StudentData::completion_date)
                            .field("status", &StudentData::status)
                            .field("category", &StudentData::category)
                            .field("category_code", &StudentData::category_code)
                            .field("arr_registry", &StudentData::arr_registry)
                            .field("series", &StudentData::series)
                            .field("group", &StudentData::group)
                            .field("medical_certificate_number", &StudentData::medical_certificate_number)
                            .field("medical_certificate_date", &StudentData::medical_certificate_date)
                            .field("medical_certificate_expiry", &StudentData::medical_certificate_expiry)
                            .field("medical_facility", &StudentData::medical_facility);
  // The reference stays valid after the call because s is static. C++ also guarantees that its
  // first construction happens once, even when several threads arrive together.
  return s;
}

}  // namespace sarvelin::documents
