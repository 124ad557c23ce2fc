/*
 * Flattens a document request into a map from dotted keys, such as "student.full_name", to
 * finished texts. build_data_map runs the add_ functions one after another, each writing its group
 * of keys through a shared MapBuilder. Absent values either leave their key out or store an empty
 * text, depending on the setter used. Values that carry markup have the entered text escaped here;
 * the others hold plain text. add_cnp and add_birth divide the birth keys between them by matching
 * conditions, so a change to one must be checked against the other.
 */
#include "documents/data_map.hpp"

#include <array>
#include <utility>
#include <vector>

#include "core/street.hpp"
#include "documents/html_escape.hpp"

namespace sarvelin::documents {
namespace {

using Text = std::optional<std::string>;

// CNP county codes (8th and 9th characters).
constexpr std::array<std::pair<std::string_view, std::string_view>, 48> kCounties = {{
    {"01", "Alba"},          {"02", "Arad"},
    {"03", "Argeș"},         {"04", "Bacău"},
    {"05", "Bihor"},         {"06", "Bistrița-Năsăud"},
    {"07", "Botoșani"},      {"08", "Brașov"},
    {"09", "Brăila"},        {"10", "Buzău"},
    {"11", "Caraș-Severin"}, {"12", "Cluj"},
    {"13", "Constanța"},     {"14", "Covasna"},
    {"15", "Dâmbovița"},     {"16", "Dolj"},
    {"17", "Galați"},        {"18", "Gorj"},
    {"19", "Harghita"},      {"20", "Hunedoara"},
    {"21", "Ialomița"},      {"22", "Iași"},
    {"23", "Ilfov"},         {"24", "Maramureș"},
    {"25", "Mehedinți"},     {"26", "Mureș"},
    {"27", "Neamț"},         {"28", "Olt"},
    {"29", "Prahova"},       {"30", "Satu Mare"},
    {"31", "Sălaj"},         {"32", "Sibiu"},
    {"33", "Suceava"},       {"34", "Teleorman"},
    {"35", "Timiș"},         {"36", "Tulcea"},
    {"37", "Vaslui"},        {"38", "Vâlcea"},
    {"39", "Vrancea"},       {"40", "București"},
    {"41", "București - Sector 1"}, {"42", "București - Sector 2"},
    {"43", "București - Sector 3"}, {"44", "București - Sector 4"},
    {"45", "București - Sector 5"}, {"46", "București - Sector 6"},
    {"51", "Călărași"},      {"52", "Giurgiu"},
}};

// The characters of a text as UTF-8 sequences, so that a CNP typed with a
// letter outside ASCII is still cut at character boundaries.
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length, and an unexpected byte counts as one character.
    // "Ș1" is the bytes C8 98 31: C8 shifted by five is 6, so two bytes are taken, then one,
    // giving two entries instead of three.
    std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off at the end is shortened to the bytes that remain.
    if (i + len > text.size()) len = text.size() - i;
    out.push_back(text.substr(i, len));
    i += len;
  }
  return out;
}

// Looks only for emptiness, so a text of spaces counts as filled; blank below treats such a text
// as nothing.
bool filled(const Text& t) { return t && !t->empty(); }

bool blank(const std::string& t) { return t.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }

// Gives one part more than there are separators, empty parts included, so an empty text yields one
// empty part. add_birth relies on this to recognise a date by its three parts.
std::vector<std::string> split_all(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t pos; (pos = text.find(sep, start)) != std::string::npos; start = pos + 1)
    parts.push_back(text.substr(start, pos - start));
  parts.push_back(text.substr(start));
  return parts;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// Writes into a map it does not own, which must outlive it. It offers three ways to store a value:
// unconditionally, when present, and when present with the date reordered.
class MapBuilder {
 public:
  explicit MapBuilder(DataMap& map) : map_(map) {}
  // emplace does not replace an entry already there, so a later call cannot correct an earlier
  // value under the same key.
  void set(const std::string& key, std::string value) { map_.emplace(key, std::move(value)); }
  // Presence is what counts: an empty but present text is stored, an absent one leaves the key
  // out.
  void set_if(const std::string& key, const Text& value) {
    if (value) set(key, *value);
  }
  void date_if(const std::string& key, const Text& value) {
    if (value) set(key, format_date_romanian(*value));
  }

 private:
  DataMap& map_;
};

void add_names(MapBuilder& m, const StudentData& s) {
  m.set("student.first_name", s.first_name);
  m.set("student.last_name", s.last_name);
  m.set("student.full_name", s.last_name + " " + s.first_name);
  m.set_if("student.previous_name", s.previous_name);
  m.set_if("student.father_initial", s.father_initial);
  m.set_if("student.father_name", s.father_name);
  m.set_if("student.mother_name", s.mother_name);
  m.set_if("student.citizenship", s.citizenship);
  // This value is markup, so the name is escaped before it goes inside the strong element. The key
  // is set even without a previous name, then with an empty text.
  m.set("student.previous_name_section",
        filled(s.previous_name) ? "Numele anterior <strong>" + escape_html(*s.previous_name) + "</strong>" : "");
}

// Derives sex, county and birth date from the characters of the CNP, without checking its digits
// or its length. Each part is filled once enough characters exist, so a partly typed CNP still
// gives what it can.
void add_cnp(MapBuilder& m, const StudentData& s) {
  if (!s.cnp) return;
  const auto chars = characters(*s.cnp);
  m.set("student.cnp", *s.cnp);
  // Keys count from 1 and stop at 13. A shorter CNP yields fewer keys, a longer one is cut here
  // but kept whole in "student.cnp".
  for (std::size_t i = 0; i < chars.size() && i < 13; ++i)
    m.set("student.cnp_digit_" + std::to_string(i + 1), chars[i]);

  if (chars.size() >= 9) {
    // Characters 8 and 9 sit at indexes 7 and 8. An entered county or place takes precedence over
    // the one derived from the code; with "12" and nothing entered, county, place and city all
    // become "Cluj".
    const std::string county = county_for_code(chars[7] + chars[8]);
    m.set("student.birth_county", filled(s.birth_county) ? *s.birth_county : county);
    const std::string place = filled(s.birth_place) ? *s.birth_place : county;
    m.set("student.birth_place", place);
    m.set("student.birth_city", place);
  }

  // An empty CNP takes "0" as its first character. The listed odd digits select the male texts,
  // and anything else, that "0" included, selects the female ones.
  const std::string sex_digit = chars.empty() ? "0" : chars[0];
  const bool male = sex_digit == "1" || sex_digit == "3" || sex_digit == "5" || sex_digit == "7";
  m.set("student.sex_m", male ? "X" : "");
  m.set("student.sex_f", male ? "" : "X");
  m.set("student.gender", male ? "Masculin" : "Feminin");
  m.set("student.gender_short", male ? "M" : "F");

  // An entered birth date takes precedence: add_birth then fills these three keys. Seven
  // characters are needed, since the day ends at index 6.
  if (!s.birth_date && chars.size() >= 7) {
    // The first digit selects the century: 3 and 4 give 18, 5 to 9 give 20, the rest 19. A CNP
    // starting 5010203 becomes year 2001, month 02, day 03.
    std::string century = "19";
    if (sex_digit == "3" || sex_digit == "4") century = "18";
    else if (sex_digit >= "5" && sex_digit <= "9" && sex_digit.size() == 1) century = "20";
    m.set("student.birth_year", century + chars[1] + chars[2]);
    m.set("student.birth_month", chars[3] + chars[4]);
    m.set("student.birth_day", chars[5] + chars[6]);
  }
}

void add_birth(MapBuilder& m, const StudentData& s) {
  if (s.birth_date) {
    m.set("student.birth_date", format_date_romanian(*s.birth_date));
    const auto parts = split_all(*s.birth_date, '-');
    // Other shapes still get "student.birth_date" from above but no separate year, month and day.
    if (parts.size() == 3) {
      m.set("student.birth_year", parts[0]);
      m.set("student.birth_month", parts[1]);
      m.set("student.birth_day", parts[2]);
    }
  }
  m.set_if("student.birth_country", s.birth_country);
  // The same limit of nine characters as in add_cnp, which has then already filled place, county
  // and city. Below it, or without a CNP, they come from the entered fields alone.
  const bool full_cnp = s.cnp && characters(*s.cnp).size() >= 9;
  if (full_cnp) return;
  if (filled(s.birth_place)) m.set("student.birth_place", *s.birth_place);
  if (filled(s.birth_county)) {
    m.set("student.birth_county", *s.birth_county);
    m.set("student.birth_city", *s.birth_county);
  }
}

void add_address(MapBuilder& m, const StudentData& s) {
  m.set_if("student.email", s.email);
  m.set_if("student.phone", s.phone);
  // The templates print their own "Str." before the street.
  const Text street = s.address ? Text(street_without_label(*s.address)) : Text();
  m.set_if("student.address", street);
  m.set_if("student.address_number", s.address_number);
  m.set_if("student.city", s.city);
  m.set_if("student.county", s.county);
  m.set_if("student.postal_code", s.postal_code);

  std::vector<std::string> plain;
  // Uses the address as typed, label included, because no label is printed in this form. Blank
  // parts are dropped so that no stray commas appear: number "5" and city "Cluj" alone give "5,
  // Cluj".
  for (const Text* part : {&s.address, &s.address_number, &s.city, &s.county, &s.postal_code})
    if (*part && !blank(**part)) plain.push_back(**part);
  m.set("student.address_full", join(plain, ", "));

  // Takes the street without its typed label, since "Str. " is added here; otherwise "Str.
  // Florilor" would show the label twice. The pointers refer to the local street and to the
  // student record, both alive until the function ends.
  const std::pair<const Text*, std::string_view> labelled[] = {
      {&street, "Str. "}, {&s.address_number, "Nr. "}, {&s.city, "Oraș "}, {&s.county, "Jud./sector "}};
  std::vector<std::string> labels;
  for (const auto& [part, label] : labelled)
    if (*part && !blank(**part)) labels.push_back(std::string(label) + "<strong>" + escape_html(**part) + "</strong>");
  m.set("student.address_full_labels", join(labels, ", "));
}

void add_identity_document(MapBuilder& m, const StudentData& s) {
  // A missing type is treated as an identity card, so the label, the formatted line and the two
  // flags below agree with each other.
  const std::string type = s.id_document_type.value_or("carte_identitate");
  const std::string series = s.id_series.value_or("");
  const std::string number = s.id_number.value_or("");
  m.set("student.id_document_type", type);
  // These defaults remain for a type none of the branches recognises. Only the identity card's
  // formatted line includes the series.
  std::string label = "Act de identitate";
  std::string formatted = "Act de identitate nr. " + number;
  if (type == "carte_identitate") {
    label = "Carte de Identitate";
    formatted = "Carte de Identitate seria " + series + " nr. " + number;
  } else if (type == "permis_sedere") {
    label = "Permis unic de ședere";
    formatted = "Permis unic de ședere nr. " + number;
  } else if (type == "permis_studii") {
    label = "Permis unic de studii";
    formatted = "Permis unic de studii nr. " + number;
  } else if (type == "pasaport") {
    label = "Pașaport";
    formatted = "Pașaport nr. " + number;
  }
  m.set("student.id_document_label", label);
  m.set_if("student.id_series", s.id_series);
  m.set_if("student.id_number", s.id_number);
  m.set("student.id_formatted", formatted);
  const bool identity_card = type == "carte_identitate";
  // The two flags are opposites, each holding either "true" or an empty text.
  m.set("student.is_carte_identitate", identity_card ? "true" : "");
  m.set("student.is_not_carte_identitate", identity_card ? "" : "true");
  m.set_if("student.id_issued_by", s.id_issued_by);
  m.date_if("student.id_issue_date", s.id_issue_date);
  m.date_if("student.id_expiry_date", s.id_expiry_date);
}

// Takes the part between the first two slashes: in "12/345/2024" they stand at 2 and 6, so three
// characters from index 3 give "345". With one slash it takes the rest, with none the whole
// number.
std::string enrollment_number_suffix(const std::string& number) {
  const auto first = number.find('/');
  if (first == std::string::npos) return number;
  const auto second = number.find('/', first + 1);
  return number.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

void add_enrollment(MapBuilder& m, const StudentData& s) {
  m.set_if("student.emergency_contact_name", s.emergency_contact_name);
  m.set_if("student.emergency_contact_phone", s.emergency_contact_phone);
  m.set_if("student.emergency_contact_relationship", s.emergency_contact_relationship);
  m.date_if("student.enrollment_date", s.enrollment_date);
  if (s.enrollment_number) {
    m.set("student.enrollment_number", *s.enrollment_number);
    m.set("student.enrollment_number_suffix", enrollment_number_suffix(*s.enrollment_number));
  }
  m.date_if("student.completion_date", s.completion_date);
  m.set_if("student.status", s.status);
  m.set_if("student.category", s.category);
  // Unlike its neighbours, this key exists even when the student has no category code.
  m.set("student.category_code", s.category_code.value_or(""));
  m.set_if("student.arr_registry", s.arr_registry);
  m.set_if("student.series", s.series);
  m.set_if("student.group", s.group);
  m.set_if("student.medical_certificate_number", s.medical_certificate_number);
  m.date_if("student.medical_certificate_date", s.medical_certificate_date);
  m.date_if("student.medical_certificate_expiry", s.medical_certificate_expiry);
  m.set_if("student.medical_facility", s.medical_facility);
}

void add_school_and_staff(MapBuilder& m, const GenerateDocumentRequest& r) {
  const SchoolData& school = r.school;
  m.set("school.name", school.name);
  m.set("school.address", school.address);
  m.set("school.city", school.city);
  m.set("school.county", school.county);
  m.set("school.phone", school.phone);
  m.set("school.email", school.email);
  m.set_if("school.cui", school.cui);
  m.set_if("school.reg_com", school.reg_com);
  m.set_if("school.authorization_number", school.authorization_number);
  m.set_if("school.director_name", school.director_name);
  m.set_if("school.manager_name", school.manager_name);
  m.set_if("school.secretary_name", school.secretary_name);

  // Reads one optional field of an optional record through a member pointer. A missing record and
  // a missing field both give an empty optional, which value_or turns into an empty text, so these
  // staff and vehicle keys are present in every map.
  auto text = [](const auto& record, auto member) { return record ? (*record).*member : Text{}; };
  m.set("school.instructor_name", text(r.instructor, &InstructorData::name).value_or(""));
  m.set("school.instructor_license", text(r.instructor, &InstructorData::license).value_or(""));
  // An absent date passes through the formatter as an empty text and comes back empty.
  m.set("school.instructor_license_date",
        format_date_romanian(text(r.instructor, &InstructorData::license_date).value_or("")));
  m.set("vehicle.registration_number", text(r.vehicle, &VehicleData::registration_number).value_or(""));
  m.set("trailer.registration_number", text(r.trailer, &VehicleData::registration_number).value_or(""));
  m.set("school.professor_name", text(r.professor, &ProfessorData::name).value_or(""));
  m.set("school.professor_certificate_series", text(r.professor, &ProfessorData::certificate_series).value_or(""));
  m.set("school.professor_certificate_number", text(r.professor, &ProfessorData::certificate_number).value_or(""));
  m.set("school.professor_certificate_issue_date",
        format_date_romanian(text(r.professor, &ProfessorData::certificate_issue_date).value_or("")));
  m.set("school.professor_certificate_expiry",
        format_date_romanian(text(r.professor, &ProfessorData::certificate_expiry).value_or("")));
}

void add_invoice(MapBuilder& m, const std::optional<InvoiceData>& invoice) {
  // Without an invoice, no "invoice." key is set at all.
  if (!invoice) return;
  m.set_if("invoice.number", invoice->number);
  m.date_if("invoice.date", invoice->date);
  m.set_if("invoice.total", invoice->total);
  m.set_if("invoice.base_price", invoice->base_price);
  m.set_if("invoice.discount", invoice->discount);
  if (invoice->installments_count) m.set("invoice.installments_count", std::to_string(*invoice->installments_count));
}

// Takes the time from the caller, so a fixed time gives a repeatable result.
void add_now(MapBuilder& m, const std::tm& now) {
  char date[32];
  char year[16];
  std::strftime(date, sizeof date, "%d.%m.%Y", &now);
  std::strftime(year, sizeof year, "%Y", &now);
  m.set("current.date", date);
  m.set("current.year", year);
}

}  // namespace

bool is_markup_key(std::string_view key) {
  for (auto k : kMarkupKeys)
    if (k == key) return true;
  return false;
}

std::string format_date_romanian(std::string_view text) {
  // Cuts at the first two hyphens and swaps the outer parts: "2024-03-15" has them at 4 and 7 and
  // becomes "15.03.2024". Text with fewer than two hyphens, such as an empty one or a date already
  // in dotted form, is returned unchanged. The parts are not checked to be numbers.
  const auto first = text.find('-');
  if (first == std::string_view::npos) return std::string(text);
  const auto second = text.find('-', first + 1);
  if (second == std::string_view::npos) return std::string(text);
  std::string out(text.substr(second + 1));
  out += '.';
  out += text.substr(first + 1, second - first - 1);
  out += '.';
  out += text.substr(0, first);
  return out;
}

// Needs the exact two-character code, leading zero included. Codes outside the table give
// "Necunoscut" rather than an empty text, and add_cnp passes that on.
std::string county_for_code(std::string_view code) {
  for (const auto& [c, name] : kCounties)
    if (c == code) return std::string(name);
  return "Necunoscut";
}

DataMap build_data_map(const GenerateDocumentRequest& request, const std::tm& now) {
  DataMap map;
  // The builder refers to the local map, so the map is returned only after the last add_ call.
  MapBuilder m(map);
  const StudentData& s = request.student;
  add_names(m, s);
  add_cnp(m, s);
  add_birth(m, s);
  add_address(m, s);
  add_identity_document(m, s);
  add_enrollment(m, s);
  add_school_and_staff(m, request);
  add_invoice(m, request.invoice);
  add_now(m, now);
  return map;
}

DataMap build_data_map(const GenerateDocumentRequest& request) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  // Fills the caller's own structure, whereas localtime would share one between threads.
  localtime_r(&t, &local);
  return build_data_map(request, local);
}

}  // namespace sarvelin::documents
