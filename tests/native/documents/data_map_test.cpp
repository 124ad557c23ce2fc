// The placeholder data map: which keys exist for which fields, and every
// derived value (CNP, dates, address, identity document, fallbacks).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "documents/data_map.hpp"
#include "documents/html_escape.hpp"

using namespace sarvelin;
using documents::DataMap;

namespace {

// Starts from the smallest request the tests need and lays the arguments over it. Student fields
// are merged one by one, so Ana Pop stays unless a test names her otherwise. Keys in extra replace
// whole top-level entries: an extra "school" would drop all the default school fields, not merge
// with them.
documents::GenerateDocumentRequest request(Json student, Json extra = Json::object()) {
  Json r = {{"templatePath", "x.html"},
            {"outputPath", "x.pdf"},
            {"student", {{"id", "s1"}, {"first_name", "Ana"}, {"last_name", "Pop"}}},
            {"school",
             {{"name", "Școala"}, {"address", "A"}, {"city", "C"}, {"county", "J"}, {"phone", "P"}, {"email", "E"}}},
            {"fieldMappings", Json::object()}};
  r["student"].update(student);
  r.update(extra);
  return json_reader::read<documents::GenerateDocumentRequest>(r);
}

// Fixes the clock so that the current.* values can be compared. tm counts years from 1900 and
// months from 0, so 125, 2 and 5 mean 5 March 2025, printed as 05.03.2025.
DataMap map_of(Json student, Json extra = Json::object()) {
  std::tm now{};
  now.tm_year = 125;
  now.tm_mon = 2;
  now.tm_mday = 5;
  return documents::build_data_map(request(std::move(student), std::move(extra)), now);
}

// Keeps a key that is not in the map apart from a key with empty text, a difference many of the
// tests below depend on. The marker also lets a table of expected values demand that a key does
// not exist.
std::string at(const DataMap& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? "<absent>" : it->second;
}

}  // namespace

TEST(DataMap, NamesOnlyGiveTheAlwaysPresentKeysAndNothingElse) {
  const DataMap m = map_of(Json::object());
  // With no identity type given, the map falls back to the identity card. Its formatted text has
  // two blanks between "seria" and "nr." because the empty series still keeps the blank on either
  // side of it.
  const DataMap expected_subset = {
      {"student.full_name", "Pop Ana"},
      {"student.previous_name_section", ""},
      {"student.address_full", ""},
      {"student.address_full_labels", ""},
      {"student.id_document_type", "carte_identitate"},
      {"student.id_document_label", "Carte de Identitate"},
      {"student.id_formatted", "Carte de Identitate seria  nr. "},
      {"student.is_carte_identitate", "true"},
      {"student.is_not_carte_identitate", ""},
      {"student.category_code", ""},
      {"school.name", "Școala"},
      {"school.instructor_license_date", ""},
      {"vehicle.registration_number", ""},
      {"trailer.registration_number", ""},
      {"current.date", "05.03.2025"},
      {"current.year", "2025"},
  };
  // This loop checks texts for part of the map only; the size check after it catches any key added
  // or dropped elsewhere.
  for (const auto& [k, v] : expected_subset) EXPECT_EQ(at(m, k), v) << k;
  // 3 names + 3 always-present student texts + 5 identity + category code + 6 school + 10 staff + 2 current.
  EXPECT_EQ(m.size(), 30u);
  // These must be absent, not empty: sex, birth year and CNP digits come from fields this request
  // lacks, and the invoice, the e-mail and the school's cui were not given.
  for (const auto& key : {"student.sex_m", "student.birth_year", "student.cnp", "invoice.total", "student.email",
                          "school.cui"})
    EXPECT_EQ(m.count(key), 0u) << key;
}

TEST(DataMap, DerivesFromTheCnpAndTheBirthFields) {
  // Each case lists only the keys it is about, so other keys of the same map go unchecked here.
  struct Case {
    const char* name;
    Json student;
    DataMap expected;  // "<absent>" for a key that must not exist
  };
  // A CNP is read by position. In 1960523400011 the 1 means male and born in the 1900s, 96 05 23
  // is the birth date, and 40 is the county code for București. A first digit of 5 gives 2001 for
  // year 01 and a 4 gives 1801; county code 47 is unknown. The positions count characters, not
  // bytes: in 1ă60523400011 the two-byte ă is digit 2, so the county is still found at its place
  // and the year reads 19ă6.
  const std::vector<Case> cases = {
      {"male 1996 Bucharest",
       {{"cnp", "1960523400011"}},
       {{"student.sex_m", "X"}, {"student.sex_f", ""}, {"student.gender", "Masculin"}, {"student.gender_short", "M"},
        {"student.birth_year", "1996"}, {"student.birth_month", "05"}, {"student.birth_day", "23"},
        {"student.birth_county", "București"}, {"student.birth_place", "București"},
        {"student.birth_city", "București"}, {"student.cnp_digit_13", "1"}, {"student.birth_date", "<absent>"}}},
      {"birth date wins over the CNP",
       {{"cnp", "1960523400011"}, {"birth_date", "1996-05-23"}},
       {{"student.birth_date", "23.05.1996"}, {"student.birth_year", "1996"}, {"student.cnp_digit_1", "1"}}},
      {"century 20 and unknown county",
       {{"cnp", "5010101470011"}},
       {{"student.birth_year", "2001"}, {"student.birth_county", "Necunoscut"}, {"student.gender", "Masculin"}}},
      {"century 18 female",
       {{"cnp", "4010101120011"}},
       {{"student.birth_year", "1801"}, {"student.birth_county", "Cluj"}, {"student.sex_f", "X"}}},
      {"five characters",
       {{"cnp", "29605"}},
       {{"student.cnp_digit_5", "5"}, {"student.cnp_digit_6", "<absent>"}, {"student.gender", "Feminin"},
        {"student.birth_county", "<absent>"}, {"student.birth_year", "<absent>"}}},
      {"empty CNP",
       {{"cnp", ""}},
       {{"student.cnp", ""}, {"student.cnp_digit_1", "<absent>"}, {"student.sex_f", "X"}, {"student.sex_m", ""}}},
      {"birth county without CNP",
       {{"birth_county", "Cluj"}, {"birth_place", ""}},
       {{"student.birth_county", "Cluj"}, {"student.birth_city", "Cluj"}, {"student.birth_place", "<absent>"}}},
      {"full CNP keeps the given birth county, place from the code",
       {{"cnp", "1960523400011"}, {"birth_county", "Cluj"}},
       {{"student.birth_county", "Cluj"}, {"student.birth_place", "București"}, {"student.birth_city", "București"}}},
      {"non-ASCII CNP never breaks the map",
       {{"cnp", "1ă60523400011"}},
       {{"student.cnp_digit_2", "ă"}, {"student.birth_year", "19ă6"}, {"student.birth_county", "București"}}},
      {"odd birth date stays as written",
       {{"birth_date", "23/05/1996"}},
       {{"student.birth_date", "23/05/1996"}, {"student.birth_year", "<absent>"}}},
  };
  // A fresh map per case keeps the fields of one student out of the next.
  for (const auto& c : cases) {
    const DataMap m = map_of(c.student);
    for (const auto& [k, v] : c.expected) EXPECT_EQ(at(m, k), v) << c.name << ": " << k;
  }
}

TEST(DataMap, WordsAddressIdentityEnrolmentStaffAndInvoice) {
  // The first argument fills the student; the second adds whole top-level entries. Trailer and
  // professor are given while the vehicle is not, so both sides of the staff fallbacks show in one
  // map.
  const DataMap m = map_of(
      {{"previous_name", "Ionescu & <Fiica>"}, {"address", "Calea Mare & Co"}, {"address_number", "   "},
       {"city", "Cluj"}, {"postal_code", "400001"}, {"id_document_type", "pasaport"}, {"id_number", "X1"},
       {"id_issue_date", "2020-01-02"}, {"enrollment_number", "12/AB/2024"}, {"category_code", "B"},
       {"medical_certificate_expiry", "2026-07-08"}},
      {{"invoice", {{"total", "1500"}, {"date", "2024-03-05"}, {"installments_count", -3}}},
       {"instructor", {{"name", "Ion Pop"}, {"license_date", "2010-09-30"}}},
       {"trailer", {{"registration_number", "CJ-99-REM"}}},
       {"professor", {{"name", "Dan Iliescu"}, {"certificate_series", "PR"}, {"certificate_expiry", "2027-12-31"}}}});
  // Keys that carry their own <strong> markup hold escaped values, while plain ones such as
  // student.address keep the & as typed. An address number of blanks stays in its own key but is
  // left out of the joined address. The postal code appears in address_full and not in the
  // labelled form. A professor's certificate number that was not given is empty, whereas an
  // invoice number that was not given has no key at all.
  const DataMap expected = {
      {"student.previous_name_section", "Numele anterior <strong>Ionescu &amp; &lt;Fiica&gt;</strong>"},
      {"student.address", "Calea Mare & Co"},
      {"student.address_number", "   "},
      {"student.address_full", "Calea Mare & Co, Cluj, 400001"},
      {"student.address_full_labels", "Str. <strong>Calea Mare &amp; Co</strong>, Oraș <strong>Cluj</strong>"},
      {"student.id_document_label", "Pașaport"},
      {"student.id_formatted", "Pașaport nr. X1"},
      {"student.is_not_carte_identitate", "true"},
      {"student.id_issue_date", "02.01.2020"},
      {"student.enrollment_number_suffix", "AB"},
      {"student.category_code", "B"},
      {"student.medical_certificate_expiry", "08.07.2026"},
      {"school.instructor_name", "Ion Pop"},
      {"school.instructor_license_date", "30.09.2010"},
      {"trailer.registration_number", "CJ-99-REM"},
      {"vehicle.registration_number", ""},
      {"school.professor_name", "Dan Iliescu"},
      {"school.professor_certificate_series", "PR"},
      {"school.professor_certificate_number", ""},
      {"school.professor_certificate_expiry", "31.12.2027"},
      {"invoice.total", "1500"},
      {"invoice.date", "05.03.2024"},
      {"invoice.installments_count", "-3"},
      {"invoice.number", "<absent>"},
  };
  for (const auto& [k, v] : expected) EXPECT_EQ(at(m, k), v) << k;

  // The suffix is the part after the first slash, up to the next one if there is one: 12/AB/2024
  // gives AB above and 12/2024 gives 2024. With nothing after the slash it is empty, and a number
  // without a slash is returned whole.
  const std::vector<std::pair<std::string, std::string>> suffixes = {
      {"12/2024", "2024"}, {"12/", ""}, {"125", "125"}};
  for (const auto& [number, suffix] : suffixes)
    EXPECT_EQ(at(map_of({{"enrollment_number", number}}), "student.enrollment_number_suffix"), suffix) << number;
  // An identity type given as empty text is not the same as no type: it gets the general "Act de
  // identitate", while a request without the field gets the identity card. None of these labels
  // has a "seria" part.
  const std::vector<std::pair<std::string, std::string>> labels = {
      {"permis_sedere", "Permis unic de ședere nr. "}, {"permis_studii", "Permis unic de studii nr. "},
      {"", "Act de identitate nr. "}};
  for (const auto& [type, formatted] : labels)
    EXPECT_EQ(at(map_of({{"id_document_type", type}}), "student.id_formatted"), formatted) << type;
}

TEST(DataMap, RomanianDatesSplitOnlyIsoShapedText) {
  // The text is split at its first two hyphens and the parts are put in reverse order, without
  // padding or a calendar check. So 2024-3-5-x becomes 5-x.3.2024, with the rest of the text kept
  // in the day. With fewer than two hyphens the text comes back unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"2024-03-05", "05.03.2024"}, {"", ""}, {"2024-03", "2024-03"}, {"2024-3-5-x", "5-x.3.2024"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(documents::format_date_romanian(in), out) << in;
}

// The web interface builds the same map in the page; both are checked against one file of
// expected maps for the demo requests, so that a document reads the same on either path.
// SARVELIN_WRITE_DATA_MAP_FIXTURE=1 writes the file afresh after a deliberate change.
TEST(DataMap, DemoRequestsGiveTheSharedExpectedMaps) {
  const std::string source = SARVELIN_SOURCE_DIR;
  const std::string fixture_path = source + "/tests/fixtures/data_map/demo-maps.json";
  // The same fixed day as in map_of. The expected maps hold current.date and current.year, so the
  // clock of the machine must not reach them.
  std::tm now{};
  now.tm_year = 125;
  now.tm_mon = 2;
  now.tm_mday = 5;
  Json actual = Json::object();
  const std::pair<const char*, std::string> requests[] = {
      {"request.json", source + "/templates/demo/request.json"},
      {"request-long.json", source + "/templates/demo/request-long.json"},
      {"request-minimal.json", source + "/tests/fixtures/data_map/request-minimal.json"}};
  // Each request goes through the real JSON reader, so a demo file that no longer fits the request
  // type fails here too.
  for (const auto& [name, path] : requests) {
    std::ifstream in(path);
    ASSERT_TRUE(in) << name;
    const auto request = json_reader::read<documents::GenerateDocumentRequest>(Json::parse(in));
    Json map = Json::object();
    // Copied into JSON so that the maps can be both written to the file and compared with it.
    for (const auto& [key, value] : documents::build_data_map(request, now)) map[key] = value;
    actual[name] = map;
  }
  // Any value of the variable counts, even an empty one or 0. The write comes before the
  // comparison below, so a run with the variable set compares the maps with what it has just
  // written; only a run without it tests anything.
  if (std::getenv("SARVELIN_WRITE_DATA_MAP_FIXTURE")) {
    // The unnamed stream is closed at the end of this statement, so the whole text is on disk
    // before the file is opened again for reading.
    std::ofstream(fixture_path) << actual.dump(2) << "\n";
  }
  std::ifstream in(fixture_path);
  ASSERT_TRUE(in) << fixture_path;
  const Json expected = Json::parse(in);
  for (const auto& [name, map] : actual.items()) {
    ASSERT_TRUE(expected.contains(name)) << name;
    // Equal sizes, together with the lookup of every actual key below, make the maps equal both
    // ways: a key found only in the expected file shows up as a difference in size.
    EXPECT_EQ(expected[name].size(), map.size()) << name;
    for (const auto& [key, value] : map.items()) EXPECT_EQ(expected[name].value(key, "<absent>"), value) << name << ": " << key;
  }
}

// The templates print their own "Str." before the street: a street typed with
// one prints it once. The same table checks the web map.
TEST(DataMap, PrintsTheStreetOnceAfterTheTemplatesOwnLabel) {
  std::ifstream in(std::string(SARVELIN_SOURCE_DIR) + "/tests/fixtures/data_map/streets.json");
  ASSERT_TRUE(in);
  for (const auto& row : Json::parse(in)) {
    // Each row holds the street as typed and the street as it should print after the template's
    // own label.
    const std::string typed = row[0], printed = row[1];
    const DataMap m = map_of({{"address", typed}});
    EXPECT_EQ(at(m, "student.address"), printed) << typed;
    // The street is escaped before it is wrapped, because the labelled form is markup; the plain
    // student.address above is compared unescaped.
    EXPECT_EQ(at(m, "student.address_full_labels"), "Str. <strong>" + documents::escape_html(printed) + "</strong>")
        << typed;
    EXPECT_EQ(at(m, "student.address_full"), typed) << typed;  // printed without a label
  }
}
