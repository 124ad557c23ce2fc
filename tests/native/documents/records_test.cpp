// The document request and its member records, read from JSON: which values
// are accepted and the exact wording of each refusal.
#include <gtest/gtest.h>

#include "documents/records/document_request.hpp"

using namespace sarvelin;
using documents::GenerateDocumentRequest;

namespace {

// Carries the required members only: three student fields, six school fields and an empty map. The
// optional records are left out, so a case can add a single fault and know the message comes from
// it.
Json minimal_request() {
  return Json::parse(R"({
    "templatePath": "/templates/contract-scolarizare.html", "outputPath": "a.pdf",
    "student": {"id": "s1", "first_name": "Ana", "last_name": "Pop"},
    "school": {"name": "Școala", "address": "Str. 1", "city": "Cluj", "county": "Cluj", "phone": "07", "email": "e@x.ro"},
    "fieldMappings": {}})");
}

// Gives the refusal's text, or an empty string when the request is read without fault. The record
// itself is dropped, and any other exception passes through and fails the test.
std::string error_of(const Json& request) {
  try {
    json_reader::read<GenerateDocumentRequest>(request);
  } catch (const json_reader::ReadError& e) {
    return e.what();
  }
  return "";
}

// Takes the base by value, so the shared request stays as it was for the next row. Assigning
// through the pointer replaces a value that is there, as with /student, and creates a key that is
// not, as with /vehicle.
Json with(Json base, const std::string& pointer, Json value) {
  base[Json::json_pointer(pointer)] = std::move(value);
  return base;
}

// An empty member means the top level of the request. A named member must already be there as an
// object: indexing would otherwise insert a null, and erasing a key from null throws. The copy
// that comes back lets calls be nested to drop two keys.
Json without(Json base, const std::string& member, const std::string& key) {
  (member.empty() ? base : base[member]).erase(key);
  return base;
}

}  // namespace

TEST(DocumentRecords, RefuseFaultyRequestsWithTheReaderWording) {
  const Json r = minimal_request();
  // Student in array form: 43 elements, the number the refusal of a short array names, with three
  // texts first and nulls after them. It is sound by itself, so the 44th element added to its copy
  // is the only fault there.
  Json student_array = Json::array();
  for (int i = 0; i < 43; ++i) student_array.push_back(i < 3 ? Json("x") : Json(nullptr));
  Json long_student = student_array;
  long_student.push_back(nullptr);
  // The array form needs every position filled, even those that may be null, so stopping after
  // three elements is refused by length.
  Json short_student = Json::array({"1", "a", "b"});

  // When a request has two faults, the first in field order is named: without templatePath and
  // school, the message is about templatePath. A count of 2147483648 is one past the largest
  // 32-bit integer, so it is an invalid value, while "3" and 1.5 are invalid types. Braces around
  // pairs that start with a text build an object, hence Json::array wherever a list is meant.
  const std::vector<std::pair<Json, std::string>> cases = {
      {without(r, "", "fieldMappings"), "missing field `fieldMappings`"},
      {without(without(r, "", "templatePath"), "", "school"), "missing field `templatePath`"},
      {with(r, "/fieldMappings", nullptr), "invalid type: null, expected a map"},
      {with(r, "/fieldMappings", {{"a", 1}}), "invalid type: integer `1`, expected a string"},
      {Json("text"), "invalid type: string \"text\", expected struct GenerateDocumentRequest"},
      {Json::array({"a", "b"}), "invalid length 2, expected struct GenerateDocumentRequest with 10 elements"},
      // Student: first missing in field order, nulls, wrong kinds, array lengths, other case.
      {without(without(r, "student", "first_name"), "student", "last_name"), "missing field `first_name`"},
      {with(r, "/student/last_name", nullptr), "invalid type: null, expected a string"},
      {with(r, "/student/enrollment_number", 12), "invalid type: integer `12`, expected a string"},
      {with(without(r, "student", "first_name"), "/student/First_Name", "Ana"), "missing field `first_name`"},
      {with(r, "/student", 5), "invalid type: integer `5`, expected struct StudentData"},
      {with(r, "/student", short_student), "invalid length 3, expected struct StudentData with 43 elements"},
      {with(r, "/student", long_student), "invalid length 44, expected fewer elements in array"},
      // School: required six, first missing in declaration order.
      {with(r, "/school/phone", nullptr), "invalid type: null, expected a string"},
      {without(r, "school", "email"), "missing field `email`"},
      {without(without(r, "school", "email"), "school", "name"), "missing field `name`"},
      // Optional records.
      {with(r, "/vehicle", "B-01-ABC"), "invalid type: string \"B-01-ABC\", expected struct VehicleData"},
      {with(r, "/trailer", Json::array()), "invalid length 0, expected struct VehicleData with 1 element"},
      {with(r, "/instructor", Json::array({nullptr})), "invalid length 1, expected struct InstructorData with 3 elements"},
      {with(r, "/professor", true), "invalid type: boolean `true`, expected struct ProfessorData"},
      // Invoice: texts, 32-bit count, array forms.
      {with(r, "/invoice", {{"total", 1500}}), "invalid type: integer `1500`, expected a string"},
      {with(r, "/invoice", {{"installments_count", "3"}}), "invalid type: string \"3\", expected i32"},
      {with(r, "/invoice", {{"installments_count", 1.5}}), "invalid type: floating point `1.5`, expected i32"},
      {with(r, "/invoice", {{"installments_count", 2147483648LL}}), "invalid value: integer `2147483648`, expected i32"},
      {with(r, "/invoice", Json::array({"1", nullptr, "1", "1", "0"})), "invalid length 5, expected struct InvoiceData with 6 elements"},
      {with(r, "/invoice", Json::array({"1", nullptr, "1", "1", "0", 3, 4})), "invalid length 7, expected fewer elements in array"},
      {with(r, "/invoice", "x"), "invalid type: string \"x\", expected struct InvoiceData"},
  };
  // Several rows expect the same message, so a failure prints the request that caused it.
  for (const auto& [request, expected] : cases) EXPECT_EQ(error_of(request), expected) << request.dump();
}

TEST(DocumentRecords, ReadAbsentNullEmptyAndExtraValues) {
  Json r = minimal_request();
  r["invoice"] = nullptr;
  // An empty object gives a record that is present with its name unset, whereas the null invoice
  // above gives no record at all.
  r["instructor"] = Json::object();
  r["professor"] = {{"name", "Ion"}, {"license", "x"}, {"license_date", "2020-01-01"}};
  r["vehicle"] = {{"registration_number", "CJ-01-ABC"}};
  // Unknown keys are put at the top level, in the student and in the school, with nested values,
  // and none of them may stop the read.
  r["extra"] = {{"any", 1}};
  // Empty text and null stay apart: city comes back as a set but empty string, county as unset.
  r["student"]["city"] = "";
  r["student"]["county"] = nullptr;
  r["student"]["unknown"] = Json::array({1, 2});
  r["school"]["settings"] = {{"nested", true}};
  r["school"]["cui"] = nullptr;
  const auto req = json_reader::read<GenerateDocumentRequest>(r);
  EXPECT_FALSE(req.invoice);
  // Stops the test here if the record is absent, because the next line dereferences it.
  ASSERT_TRUE(req.instructor);
  EXPECT_FALSE(req.instructor->name);
  EXPECT_EQ(req.professor->name, "Ion");
  EXPECT_EQ(req.vehicle->registration_number, "CJ-01-ABC");
  EXPECT_FALSE(req.trailer);
  EXPECT_EQ(req.student.city, std::optional<std::string>(""));
  EXPECT_FALSE(req.student.county);
  EXPECT_FALSE(req.school.cui);

  // In the array form position alone decides the field: the null in second place leaves date
  // unset, and the sixth element is the count, read as -3 without a lower limit of zero.
  const auto invoice = json_reader::read<documents::InvoiceData>(Json::parse(R"(["F1", null, "1500", "1500", "0", -3])"));
  EXPECT_EQ(invoice.number, "F1");
  EXPECT_FALSE(invoice.date);
  EXPECT_EQ(invoice.installments_count, -3);
}

// Comparing the dumped text checks the order as well as the values: a JSON type that sorts its
// keys would put director_signature_path first. Unset paths must appear as null and not be left
// out.
TEST(DocumentRecords, CachedImagePathsAlwaysWriteAllFiveKeysInOrder) {
  documents::CachedImagePaths paths;
  paths.stamp_path = "/x/stamp.png";
  EXPECT_EQ(documents::to_json(paths).dump(),
            R"({"logo_path":null,"director_signature_path":null,"manager_signature_path":null,)"
            R"("secretary_signature_path":null,"stamp_path":"/x/stamp.png"})");
}
