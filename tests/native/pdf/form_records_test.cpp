/*
 * Checks how the form records are read from JSON text, both as objects and as arrays, and the
 * exact wording of the refusals. Shared school and student fragments are joined into larger texts,
 * which are parsed and handed to the reader for the record type under test. Accepted input is
 * checked field by field, while faulty input goes through a helper that turns the reader's
 * exception into a string to compare.
 */
#include "pdf/models/form_records.hpp"

#include <gtest/gtest.h>

using namespace sarvelin;
using namespace sarvelin::pdf::models;

namespace {

const char* kSchool = R"({"name":"Școala","address":"Str. 1","phone":"0","email":"e","cui":"1","reg_com":"J"})";
const char* kStudent =
    R"({"first_name":"A","last_name":"B","cnp":"1","id_document_type":"carte_identitate","id_series":"X",
        "id_number":"1","address":"S","city":"C","county":"J","birth_date":"2000-01-01","birth_place":"P","phone":"0"})";

// The record type cannot be deduced from the text, so each call names it. Only the reader's own
// error is caught: malformed JSON in a case throws from the parser and fails the test instead of
// passing as a refusal.
template <class T>
std::string error_of(const std::string& text) {
  try {
    json_reader::read<T>(Json::parse(text));
  } catch (const json_reader::ReadError& e) {
    return e.what();
  }
  return "";
}

// The argument is either empty or starts with a comma, since it is pasted before the closing
// brace. Empty gives a well-formed receipt that lacks only its amount.
std::string receipt(const std::string& amount_and_more) {
  return std::string(R"({"school":)") + kSchool +
         R"(,"student_name":"N","receipt_number":"1","payment_method":"cash","description":"d","date":"2024-01-01")" +
         amount_and_more + "}";
}

}  // namespace

TEST(FormRecords, ReadsOptionalFieldsAndIgnoresExtraKeys) {
  // The closing brace is left off so that each read below can end the object in its own way.
  const std::string base = std::string(R"({"school":)") + kSchool + R"(,"student":)" + kStudent +
                           R"(,"category":"B","theory_hours":24,"practical_hours":30,"total_price":2500,)"
                           R"("payment_terms":"t","contract_date":"2024-03-05","school_id":"x")";
  auto absent = json_reader::read<ContractData>(Json::parse(base + "}"));
  EXPECT_FALSE(absent.enrollment_number);
  EXPECT_FALSE(absent.school.logo_cached_path);
  EXPECT_EQ(absent.school.name, "Școala");
  EXPECT_DOUBLE_EQ(absent.total_price, 2500.0);
  // Null counts as absent, while the empty text further down is kept as a value.
  auto null = json_reader::read<ContractData>(Json::parse(base + R"(,"enrollment_number":null})"));
  EXPECT_FALSE(null.enrollment_number);
  auto given = json_reader::read<ContractData>(Json::parse(base + R"(,"enrollment_number":""})"));
  EXPECT_EQ(given.enrollment_number, "");

  // A whole number is accepted for a floating point field, though the reverse is refused: 2.0 as a
  // quantity is an error in the cases below.
  auto r = json_reader::read<ReceiptData>(Json::parse(receipt(R"(,"amount":150)")));
  EXPECT_DOUBLE_EQ(r.amount, 150.0);
}

TEST(FormRecords, ReportsFaultsInTheReaderWording) {
  // Ends in a comma so that a row adds only what it tests. The last row gives subtotal a second
  // time as text, and the later value wins in the parsed object, which is why the f64 refusal is
  // expected.
  const std::string invoice_head = std::string(R"({"school":)") + kSchool + R"(,"student":)" + kStudent +
                                   R"(,"invoice_number":"1","invoice_date":"d","subtotal":1,"discount":0,"total":1,)";
  const std::vector<std::pair<std::string, std::string>> invoice_cases = {
      {invoice_head + R"("line_items":[{"description":"d","quantity":2.0,"unit_price":1,"total":1}]})",
       "invalid type: floating point `2.0`, expected i32"},
      {invoice_head + R"("line_items":[{"description":"d","quantity":"2","unit_price":1,"total":1}]})",
       "invalid type: string \"2\", expected i32"},
      {invoice_head + R"("line_items":[{"description":"d","quantity":3000000000,"unit_price":1,"total":1}]})",
       "invalid value: integer `3000000000`, expected i32"},
      {invoice_head + R"("line_items":{}})", "invalid type: map, expected a sequence"},
      {invoice_head + R"("line_items":[["d",1,1]]})", "invalid length 3, expected struct InvoiceLineItem with 4 elements"},
      {invoice_head + R"("line_items":[], "subtotal":"1"})", "invalid type: string \"1\", expected f64"},
  };
  for (const auto& [text, message] : invoice_cases) EXPECT_EQ(error_of<InvoiceData>(text), message) << text;
  EXPECT_EQ(error_of<InvoiceData>(invoice_head + R"("line_items":[]})"), "");

  // A present but null name is reported even though later fields such as phone are missing too.
  EXPECT_EQ(error_of<SchoolInfo>(R"({"name":null,"address":"a"})"), "invalid type: null, expected a string");
  EXPECT_EQ(error_of<SchoolInfo>(R"({"phone":"1"})"), "missing field `name`");
  EXPECT_EQ(error_of<StudentInfo>(R"({"first_name":"A","last_name":"B"})"), "missing field `cnp`");
  EXPECT_EQ(error_of<ReceiptData>(receipt("")), "missing field `amount`");
  EXPECT_EQ(error_of<CriminalRecordConsentData>(R"("x")"), "invalid type: string \"x\", expected struct CriminalRecordConsentData");
  // Five elements make a full exam request, so the 6 at the end is one too many.
  EXPECT_EQ(error_of<ExamRequestData>(std::string("[") + kSchool + "," + kStudent + R"(,"B","theory","d",6])"),
            "invalid length 6, expected fewer elements in array");
  EXPECT_EQ(error_of<CertificateData>(R"([])"), "invalid length 0, expected struct CertificateData with 7 elements");
}

TEST(FormRecords, ReadsTheArrayForm) {
  const std::string text = std::string("[") + kSchool + "," + kStudent + R"(,"B","theory","2024-03-05"])";
  // Fields are filled by position: "theory" is fourth in the array and must land in exam_type.
  auto exam = json_reader::read<ExamRequestData>(Json::parse(text));
  EXPECT_EQ(exam.exam_type, "theory");
  EXPECT_EQ(exam.student.first_name, "A");
}
