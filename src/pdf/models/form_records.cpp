/*
 * Lists which text key belongs to which member for every record the forms are filled from. Each
 * schema() builds its table once, on the first call, and then keeps returning the same object.
 * Records are nested: the school and student entries of the larger ones bind whole members, while
 * SchoolInfo and StudentInfo list their own keys. A table knows only the members named in it, so a
 * new member also needs a line here. The keys are plain strings, so renaming a member in the code
 * does not rename its key.
 */
#include "pdf/models/form_records.hpp"

namespace sarvelin::pdf::models {

using json_reader::RecordSchema;

// The name given to RecordSchema and the keys are separate strings; the compiler checks only that
// the member pointers exist in SchoolInfo.
const RecordSchema<SchoolInfo>& SchoolInfo::schema() {
  // A local static is initialised once, even when two threads make the first call together. Plain
  // `auto` makes `s` an object of its own and not a reference into the chain of temporaries that
  // builds it.
  static const auto s = RecordSchema<SchoolInfo>("SchoolInfo")
                            .field("name", &SchoolInfo::name)
                            .field("address", &SchoolInfo::address)
                            .field("phone", &SchoolInfo::phone)
                            .field("email", &SchoolInfo::email)
                            .field("cui", &SchoolInfo::cui)
                            .field("reg_com", &SchoolInfo::reg_com)
                            .field("logo_cached_path", &SchoolInfo::logo_cached_path)
                            .field("director_signature_cached_path", &SchoolInfo::director_signature_cached_path)
                            .field("manager_signature_cached_path", &SchoolInfo::manager_signature_cached_path)
                            .field("secretary_signature_cached_path", &SchoolInfo::secretary_signature_cached_path)
                            .field("stamp_cached_path", &SchoolInfo::stamp_cached_path);
  // The static lives until the program ends, so callers may keep this reference.
  return s;
}

// Key and member are paired by hand on each line. Swapping two members of the same type would
// still compile and would put one value in the other's place, so check both halves of a line when
// editing. Keys such as "address" and "phone" also occur in SchoolInfo without a clash, since each
// type has its own table.
const RecordSchema<StudentInfo>& StudentInfo::schema() {
  static const auto s = RecordSchema<StudentInfo>("StudentInfo")
                            .field("first_name", &StudentInfo::first_name)
                            .field("last_name", &StudentInfo::last_name)
                            .field("previous_name", &StudentInfo::previous_name)
                            .field("father_initial", &StudentInfo::father_initial)
                            .field("father_name", &StudentInfo::father_name)
                            .field("mother_name", &StudentInfo::mother_name)
                            .field("cnp", &StudentInfo::cnp)
                            .field("id_document_type", &StudentInfo::id_document_type)
                            .field("id_series", &StudentInfo::id_series)
                            .field("id_number", &StudentInfo::id_number)
                            .field("address", &StudentInfo::address)
                            .field("address_number", &StudentInfo::address_number)
                            .field("bloc", &StudentInfo::bloc)
                            .field("apartament", &StudentInfo::apartament)
                            .field("city", &StudentInfo::city)
                            .field("county", &StudentInfo::county)
                            .field("birth_date", &StudentInfo::birth_date)
                            .field("birth_place", &StudentInfo::birth_place)
                            .field("birth_county", &StudentInfo::birth_county)
                            .field("phone", &StudentInfo::phone);
  return s;
}

// Quantity, unit price and total are three separate entries, and the total is not worked out here:
// a line of 2 at 150 has its 300 only if the data says so.
const RecordSchema<InvoiceLineItem>& InvoiceLineItem::schema() {
  static const auto s = RecordSchema<InvoiceLineItem>("InvoiceLineItem")
                            .field("description", &InvoiceLineItem::description)
                            .field("quantity", &InvoiceLineItem::quantity)
                            .field("unit_price", &InvoiceLineItem::unit_price)
                            .field("total", &InvoiceLineItem::total);
  return s;
}

// Subtotal, discount and total are bound independently, as in the line items, with no sum made
// here. The "total" key here is the invoice's own; the one in InvoiceLineItem belongs to a single
// line.
const RecordSchema<InvoiceData>& InvoiceData::schema() {
  static const auto s = RecordSchema<InvoiceData>("InvoiceData")
                            .field("school", &InvoiceData::school)
                            .field("student", &InvoiceData::student)
                            .field("invoice_number", &InvoiceData::invoice_number)
                            .field("invoice_date", &InvoiceData::invoice_date)
                            .field("line_items", &InvoiceData::line_items)
                            .field("subtotal", &InvoiceData::subtotal)
                            .field("discount", &InvoiceData::discount)
                            .field("total", &InvoiceData::total)
                            .field("payment_schedule", &InvoiceData::payment_schedule);
  return s;
}

// The student appears here as one "student_name" entry and not as a nested student record, so data
// shaped for an invoice's "student" key does not fill it.
const RecordSchema<ReceiptData>& ReceiptData::schema() {
  static const auto s = RecordSchema<ReceiptData>("ReceiptData")
                            .field("school", &ReceiptData::school)
                            .field("student_name", &ReceiptData::student_name)
                            .field("receipt_number", &ReceiptData::receipt_number)
                            .field("amount", &ReceiptData::amount)
                            .field("payment_method", &ReceiptData::payment_method)
                            .field("description", &ReceiptData::description)
                            .field("date", &ReceiptData::date);
  return s;
}

// The hours use the keys "theory_hours" and "practical_hours". CertificateData has the same pair
// with "_completed" at the end, so the two records' keys cannot be exchanged.
const RecordSchema<ContractData>& ContractData::schema() {
  static const auto s = RecordSchema<ContractData>("ContractData")
                            .field("school", &ContractData::school)
                            .field("student", &ContractData::student)
                            .field("category", &ContractData::category)
                            .field("theory_hours", &ContractData::theory_hours)
                            .field("practical_hours", &ContractData::practical_hours)
                            .field("total_price", &ContractData::total_price)
                            .field("payment_terms", &ContractData::payment_terms)
                            .field("contract_date", &ContractData::contract_date)
                            .field("enrollment_number", &ContractData::enrollment_number);
  return s;
}

// Both hour keys end in "_completed", unlike the contract's, and the date is "issue_date" where
// the contract has "contract_date". Each record names its own date, so there is no common key for
// it.
const RecordSchema<CertificateData>& CertificateData::schema() {
  static const auto s = RecordSchema<CertificateData>("CertificateData")
                            .field("school", &CertificateData::school)
                            .field("student", &CertificateData::student)
                            .field("category", &CertificateData::category)
                            .field("theory_hours_completed", &CertificateData::theory_hours_completed)
                            .field("practical_hours_completed", &CertificateData::practical_hours_completed)
                            .field("issue_date", &CertificateData::issue_date)
                            .field("certificate_number", &CertificateData::certificate_number);
  return s;
}

// Has both a "category" and an "exam_type" entry, two separate values; neither is derived from the
// other here.
const RecordSchema<ExamRequestData>& ExamRequestData::schema() {
  static const auto s = RecordSchema<ExamRequestData>("ExamRequestData")
                            .field("school", &ExamRequestData::school)
                            .field("student", &ExamRequestData::student)
                            .field("category", &ExamRequestData::category)
                            .field("exam_type", &ExamRequestData::exam_type)
                            .field("request_date", &ExamRequestData::request_date);
  return s;
}

// This "county" is an entry of the consent itself, beside the nested student, whose record has a
// "county" and a "birth_county" of its own. Nothing here copies one into another, so the values
// can differ.
const RecordSchema<CriminalRecordConsentData>& CriminalRecordConsentData::schema() {
  static const auto s = RecordSchema<CriminalRecordConsentData>("CriminalRecordConsentData")
                            .field("school", &CriminalRecordConsentData::school)
                            .field("student", &CriminalRecordConsentData::student)
                            .field("county", &CriminalRecordConsentData::county);
  return s;
}

}  // namespace sarvelin::pdf::models
