// The records the form commands receive as their `data` argument. Each is read
// by field name (or by position from an array) through the shared JSON reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_reader.hpp"

namespace sarvelin::pdf::models {

using OptText = std::optional<std::string>;

// The school that issues a form; the paths point into the school's image cache.
struct SchoolInfo {
  std::string name;
  std::string address;
  std::string phone;
  std::string email;
  std::string cui;
  std::string reg_com;
  OptText logo_cached_path;
  OptText director_signature_cached_path;
  OptText manager_signature_cached_path;
  OptText secretary_signature_cached_path;
  OptText stamp_cached_path;
  static const json_reader::RecordSchema<SchoolInfo>& schema();
};

// The student a form is about.
struct StudentInfo {
  std::string first_name;
  std::string last_name;
  OptText previous_name;
  OptText father_initial;
  OptText father_name;
  OptText mother_name;
  std::string cnp;
  std::string id_document_type;
  std::string id_series;
  std::string id_number;
  std::string address;
  OptText address_number;
  OptText bloc;
  OptText apartament;
  std::string city;
  std::string county;
  std::string birth_date;
  std::string birth_place;
  OptText birth_county;
  std::string phone;
  static const json_reader::RecordSchema<StudentInfo>& schema();
};

struct InvoiceLineItem {
  std::string description;
  std::int32_t quantity = 0;
  double unit_price = 0;
  double total = 0;
  static const json_reader::RecordSchema<InvoiceLineItem>& schema();
};

// Input of the invoice form (not the invoice record of the documents module).
struct InvoiceData {
  SchoolInfo school;
  StudentInfo student;
  std::string invoice_number;
  std::string invoice_date;
  std::vector<InvoiceLineItem> line_items;
  double subtotal = 0;
  double discount = 0;
  double total = 0;
  OptText payment_schedule;
  static const json_reader::RecordSchema<InvoiceData>& schema();
};

struct ReceiptData {
  SchoolInfo school;
  std::string student_name;
  std::string receipt_number;
  double amount = 0;
  std::string payment_method;
  std::string description;
  std::string date;
  static const json_reader::RecordSchema<ReceiptData>& schema();
};

struct ContractData {
  SchoolInfo school;
  StudentInfo student;
  std::string category;
  std::int32_t theory_hours = 0;
  std::int32_t practical_hours = 0;
  double total_price = 0;
  std::string payment_terms;
  std::string contract_date;
  OptText enrollment_number;
  static const json_reader::RecordSchema<ContractData>& schema();
};

struct CertificateData {
  SchoolInfo school;
  StudentInfo student;
  std::string category;
  std::int32_t theory_hours_completed = 0;
  std::int32_t practical_hours_completed = 0;
  std::string issue_date;
  std::string certificate_number;
  static const json_reader::RecordSchema<CertificateData>& schema();
};

struct ExamRequestData {
  SchoolInfo school;
  StudentInfo student;
  std::string category;
  std::string exam_type;
  std::string request_date;
  static const json_reader::RecordSchema<ExamRequestData>& schema();
};

struct CriminalRecordConsentData {
  SchoolInfo school;
  StudentInfo student;
  std::string county;
  static const json_reader::RecordSchema<CriminalRecordConsentData>& schema();
};

}  // namespace sarvelin::pdf::models
