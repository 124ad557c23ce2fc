#include <algorithm>

#include "core/street.hpp"
#include "pdf/document.hpp"
#include "pdf/templates/forms.hpp"
#include "pdf/utils/romanian_text.hpp"
#include "pdf/utils/utf8.hpp"

namespace sarvelin::pdf::templates {
namespace {

const std::string kBlank = "............";

// A value of the student record as the form prints it: full stops in place of
// an empty or missing value.
std::string v(const std::string& value) { return value.empty() ? kBlank : value; }
std::string v(const std::optional<std::string>& value) { return value ? v(*value) : kBlank; }

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string identity_document_text(const models::StudentInfo& st) {
  if (st.id_document_type == "carte_identitate")
    return "Carte de Identitate seria ..." + v(st.id_series) + "... nr. ..." + v(st.id_number) + "...";
  if (st.id_document_type == "pasaport") return "Pașaport nr. ..." + v(st.id_number) + "...";
  if (st.id_document_type == "permis_sedere") return "Permis unic de ședere nr. ..." + v(st.id_number) + "...";
  if (st.id_document_type == "permis_studii") return "Permis unic de studii nr. ..." + v(st.id_number) + "...";
  return "act de identitate nr. ..." + v(st.id_number) + "...";
}

// The statement's six lines, 5.5 mm apart from 210.5 down. When a value makes
// a line too long for the width, the statement is set as one paragraph over
// as many lines as it needs instead, and the rest of the form moves down by
// the added lines, first into the space above the ticked items.
void draw_body(Document& doc, const std::vector<std::string>& body) {
  constexpr double kTop = 210.5, kStep = 5.5, kWidth = 170, kSpaceAboveItems = 6.5;
  std::vector<FittedText> lines;
  bool fits = true;
  for (const auto& line : body) {
    lines.push_back(doc.fit(line, R, 10, kWidth));
    fits = fits && lines.back().lines.size() == 1;
  }
  if (fits) {
    double y = kTop;
    for (const auto& line : lines) {
      doc.draw_lines(line, R, 20, y, kStep);
      y -= kStep;
    }
    return;
  }
  std::string paragraph;
  for (const auto& line : body) paragraph += (paragraph.empty() ? "" : " ") + line;
  const FittedText fitted = doc.fit(paragraph, R, 10, kWidth);
  doc.draw_lines(fitted, R, 20, kTop, kStep);
  const double added = fitted.extra_mm(kStep) - kStep * (static_cast<double>(body.size()) - 1);
  doc.move_down(std::max(0.0, added - kSpaceAboveItems));
}

}  // namespace

PdfBytes generate_criminal_record_consent(const models::CriminalRecordConsentData& data) {
  Document doc("Formular Consimtamant Cazier Judiciar");
  const auto& st = data.student;
  const std::string county = utils::to_upper(data.county);

  std::string year = kBlank, month = kBlank, day = kBlank;
  if (utils::CalendarDate birth; utils::parse_iso_date(st.birth_date, birth)) {
    year = std::to_string(birth.year);
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    month = two_digits(birth.month);
    day = two_digits(birth.day);
  }

  doc.text("Ordin nr. 268/2010", R, 9, 20, 280);
  doc.text("Anexa nr. 2", R, 9, 20, 275.5);
  doc.text("ROMANIA", R, 9, 20, 269.5);
  doc.text("MINISTERUL AFACERILOR INTERNE", R, 9, 20, 265);
  doc.text("INSTITUTIA PREFECTUULUI JUD. " + county, R, 9, 20, 260.5);
  doc.text("Serviciul Public Comunitar Regim Permise", R, 9, 20, 256);
  doc.text("de Conducere si Inmatriculari", R, 9, 20, 251.5);
  doc.text("Nr" + std::string(29, '.'), R, 9, 140, 280);
  doc.text("Data" + std::string(27, '.'), R, 9, 140, 275);

  doc.text("FORMULAR", B, 14, 95, 233.5);
  doc.text("privind exprimarea consimtamantului / depunerea personala", R, 11, 48, 227.5);
  doc.text("a certificatului de cazier judiciar", R, 11, 70, 222.5);

  const std::vector<std::string> body = {
      "Subsemnatul(a) (numele de familie), ..." + v(st.last_name) + "..., prenumele ..." + v(st.first_name) + "...,",
      "numele anterior ..." + v(st.previous_name) + "..., fiul/fiica lui ..." + v(st.father_name) + "... si ..." +
          v(st.mother_name) + "..., nascut(a) in anul",
      "..." + year + "..., luna ..." + month + "..., ziua ..." + day + "..., in ..." + v(st.birth_place) +
          "..., judetul (sectorul) ..." + v(st.birth_county) + "...,",
      "cu domiciliul in ..." + v(st.city) + "..., judetul (sectorul) ..." + v(st.county) + "..., str. ..." +
          v(street_without_label(st.address)) + "... nr. ..." + v(st.address_number) + "..., bl. ..." + v(st.bloc) + "..., ap.",
      "..." + v(st.apartament) + "..., posesor/posesoare al/a " + identity_document_text(st) + ",",
      "CNP ..." + v(st.cnp) + "...",
  };
  draw_body(doc, body);

  // The ticked items and the notice stay above the signature rows; a statement
  // too long for the page sends them to a second page, the signature rows
  // with them.
  // Before that, up to 5 mm of the space between the ticked items and the
  // notice is given back when the block would otherwise just miss the page
  // (a block sent to a new page keeps its spaces).
  constexpr double kBlockBottom = 57.5, kLowest = 48.5, kNoticeSpaceGivenBack = 5;
  const double given_back = std::clamp(kLowest - (kBlockBottom + doc.offset()), 0.0, kNoticeSpaceGivenBack);
  Flow flow(doc, kLowest);
  const bool on_new_page = flow.keep(171, kBlockBottom + given_back);
  doc.text("[X]", B, 11, 20, 171);
  doc.text("Sunt de acord ca S.P.C.R.P.C.I.V. " + county + " sa imi prelucreze datele pentru obtinerea", R, 10, 28,
           171);
  doc.text("certificatului de cazier judiciar, in vederea solutionarii cererii privind examinarea pentru", R, 10, 20,
           166);
  doc.text("obtinerea permisului de conducere.", R, 10, 20, 161);
  doc.text("Declar pe propria raspundere ca nu am folosit alte nume sau alte date de identificare decat", R, 10, 20,
           156);
  doc.text("cele mentionate mai sus si imi exprim consimtamantul pentru prelucrarea datelor cu caracter", R, 10, 20,
           151);
  doc.text("personal, in conditiile legii.", R, 10, 20, 146);
  doc.text("[X]", B, 11, 20, 136);
  doc.text("Depun personal certificatul de cazier judiciar, eliberat in conditiile legii, impreuna cu", R, 10, 28,
           136);
  doc.text("celelalte documente necesare examinarii pentru obtinerea permisului de conducere.", R, 10, 20, 131);
  if (!on_new_page) doc.move_down(-given_back);

  doc.text("S.P.C.R.P.C.I.V. din cadrul Institutiei Prefectuului Judetului " + county + ", inregistrat la", R, 9, 20,
           119);
  static constexpr std::pair<double, const char*> kNotice[] = {
      {114.5, "Autoritatea Nationala de Supraveghere a Prelucrarii Datelor cu Caracter Personal ca operator de date"},
      {110, "cu caracter personal, prelucreaza datele dumneavoastra in scopul solutionarii cererilor privind"},
      {105.5, "examinarea pentru obtinerea permisului de conducere. Datele sunt destinate utilizarii de catre"},
      {101, "operator si sunt comunicate numai autoritatilor si institutiilor abilitate prin lege."},
      {95, "    Conform Regulamentului (UE) 679/2016 si Legii nr. 190/2018, beneficiati de dreptul de acces,"},
      {90.5, "de rectificare si de stergere a datelor, precum si de dreptul de a va opune prelucrarii acestora."},
      {84.5, "    Pentru exercitarea acestor drepturi va puteti adresa cu o cerere scrisa, datata si semnata,"},
      {80, "la sediul S.P.C.R.P.C.I.V. De asemenea, beneficiati de dreptul de a va adresa justitiei si de a"},
      {75.5, "depune plangere la Autoritatea Nationala de Supraveghere a Prelucrarii Datelor cu Caracter"},
      {71, "Personal. Refuzul de a furniza datele solicitate determina imposibilitatea solutionarii cererii."},
      {66.5, "Datele sunt pastrate pe durata prevazuta de legislatia privind arhivarea documentelor, dupa"},
      {62, "care sunt distruse. Informatiile privind prelucrarea datelor sunt disponibile la sediul"},
      {57.5, "institutiei si pe pagina de internet a acesteia."},
  };
  for (const auto& [y, line] : kNotice) doc.text(line, R, 9, 20, y);

  // The signature rows and the footer keep their places at the bottom of the
  // last page.
  doc.set_offset(0);
  doc.text("        Data", R, 10, 20, 42.5);
  doc.text("Semnatura", R, 10, 140, 42.5);
  doc.text(std::string(29, '.'), R, 10, 25, 32.5);
  doc.text(std::string(29, '.'), R, 10, 135, 32.5);
  doc.text("Atentie ! CONFIDENTIAL DATE CU CARACTER PERSONAL", B, 8, 55, 25);
  doc.text("Date prelucrate conform Regulamentului (UE) 679/2016 privind protectia datelor cu caracter personal", R, 8,
           52, 21);
  return doc.save();
}

}  // namespace sarvelin::pdf::templates
