/*
 * Lays out a one-person request to sit a driving exam, with the wording picked by exam type.
 * Positions are millimetres up from the page bottom, chained through `w` (the CNP row) and `m`
 * (the course section), while wrapped values move later text through the document's offset. `row`
 * records each such movement and `close_up` takes part of it back at the wide gaps, so the two
 * must be called in the order of the page. The declarations, date and signature are placed last,
 * as one block that `flow.keep` may send to a new page.
 */
#include <algorithm>

#include "pdf/document.hpp"
#include "pdf/templates/form_text.hpp"
#include "pdf/templates/forms.hpp"
#include "pdf/utils/romanian_text.hpp"

namespace sarvelin::pdf::templates {
namespace {

// With the father's initial and a two-line request, and no wrapped values, the signature rule
// lands exactly at 7, so a higher limit would no longer leave room for that form on one page.
constexpr double kExamContentBottom = 7;
constexpr double kExamSpaceGivenBack = 10;

struct ExamWording {
  std::string exam;
  std::string request;
};

// The type is compared exactly; a value other than "theory" or "practical" gets the general
// wording instead of failing. `exam` goes into the title line and `request` into the paragraph
// under "Solicit:".
ExamWording wording(const models::ExamRequestData& data) {
  if (data.exam_type == "theory")
    return {"EXAMEN TEORIE",
            "înscrierea la examenul de verificare a cunoștințelor teoretice (probă scrisă) pentru obținerea "
            "permisului de conducere categoria " +
                data.category + "."};
  if (data.exam_type == "practical")
    return {"EXAMEN PRACTICĂ",
            "înscrierea la examenul de verificare a aptitudinilor practice (probă de traseu) pentru obținerea "
            "permisului de conducere categoria " +
                data.category + "."};
  return {"EXAMEN", "înscrierea la examen pentru obținerea permisului de conducere categoria " + data.category + "."};
}

}  // namespace

PdfBytes generate_exam_request(const models::ExamRequestData& data) {
  Document doc("Cerere Examen");
  const auto& school = data.school;
  const auto& student = data.student;
  const ExamWording words = wording(data);

  doc.text("Către:", R, 10, 120, 270);
  doc.text("Serviciul Public Comunitar Regim", R, 10, 120, 264);
  doc.text("Permise de Conducere și Înmatriculare", R, 10, 120, 258);
  doc.text("a Vehiculelor (SPCRPCIV)", R, 10, 120, 252);
  doc.centred("CERERE", B, 22, 232);
  doc.centred("pentru susținerea " + words.exam, R, 12, 224);
  doc.centred("în vederea obținerii permisului de conducere categoria " + data.category, R, 11, 216);
  doc.text("Subsemnatul/Subsemnata,", B, 11, 20, 196);
  // Values wrap where they are too long for their line, and everything below
  // moves down with them; the wide spaces before "Solicit:", "Am absolvit" and
  // "Declar" then give back up to 10 mm each, so that the declarations and the
  // signature stay on the page.
  double moved = 0;
  // Line spacing follows the font size: 4.95 mm at size 11 and 4.5 mm at size 10. The extra height
  // goes both to the offset and to `moved`, which holds what has not yet been given back.
  auto row = [&](const std::string& text, double size, double x, double y) {
    const double extra = doc.text_within(text, R, size, x, y, 190, size * 0.45);
    moved += extra;
    doc.move_down(extra);
  };
  // Never gives back more than was added, so text cannot rise above its planned place. With 14.85
  // mm outstanding, the first call returns 10, the next 4.85 and a third nothing, unless rows in
  // between add more.
  auto close_up = [&] {
    const double back = std::min(moved, kExamSpaceGivenBack);
    moved -= back;
    doc.move_down(-back);
  };
  row("Nume și prenume: " + student.first_name + " " + student.last_name, 11, 20, 186);
  if (student.father_initial) row("Inițiala tatălui: " + *student.father_initial, 11, 20, 178);

  // Without the father's initial its row is skipped and the CNP row takes its place at 178, which
  // lifts the rest of the form by 8 mm.
  const double w = student.father_initial ? 170 : 178;
  row("CNP: " + student.cnp, 11, 20, w);
  row("Născut/ă la data de: " + utils::format_date_ro(student.birth_date) + " în localitatea " + student.birth_place, 11,
      20, w - 8);
  row("CI Seria " + student.id_series + " Nr. " + student.id_number, 11, 20, w - 16);
  row("Domiciliat/ă în: " + student.address + ", " + student.city + ", județul " + student.county, 10, 20, w - 24);
  row("Telefon: " + student.phone, 11, 20, w - 32);
  close_up();
  doc.text("Solicit:", B, 11, 20, w - 47);

  const auto request = utils::word_wrap(words.request, 90);
  double y = w - 57;
  for (const auto& line : request) {
    doc.text(line, R, 11, 25, y);
    y -= 7;
  }
  // Puts the next heading 17 mm under the last request line. With `w` = 170 and two lines, these
  // stand at 113 and 106, and `m` is 170 - 67 - 14 = 89. The line count is already in `m`, so it
  // must not be added to `moved`.
  const double m = w - 67 - 7.0 * request.size();

  close_up();
  doc.text("Am absolvit cursurile la:", B, 11, 20, m);
  row(school.name, 11, 25, m - 8);
  row("Adresa: " + school.address, 10, 25, m - 15);
  row(school_phone_email_line(school), 10, 25, m - 22);
  close_up();

  // The date row follows the declarations (never on top of them), with the
  // signature rule 8 mm lower; the declarations move to a second page with
  // it should the rule come too near the page's edge.
  const double date_row = std::min(50.0 - doc.offset(), m - 74);
  // Worked out before `flow.keep`, which needs the block's bottom and may change the offset. With
  // `m` = 89 and no offset, the date row is min(50, 15) = 15, 8 mm under the last declaration at
  // 23, and the rule is at 7.
  const double rule = date_row - 8;
  Flow flow(doc, kExamContentBottom);
  flow.keep(m - 37, rule);
  doc.text("Declar pe propria răspundere că:", B, 11, 20, m - 37);
  doc.text("• datele furnizate sunt corecte și complete;", R, 10, 25, m - 45);
  doc.text("• îndeplinesc condițiile legale pentru obținerea permisului de conducere;", R, 10, 25, m - 52);
  doc.text("• sunt apt/ă din punct de vedere medical pentru conducerea autovehiculelor;", R, 10, 25, m - 59);
  doc.text("• nu mi s-a retras permisul de conducere și nu am o interdicție de a conduce.", R, 10, 25, m - 66);
  doc.text("Data: " + utils::format_date_ro(data.request_date), R, 10, 20, date_row);
  doc.text("Semnătura solicitantului:", R, 10, 120, date_row);
  doc.line(120, rule, 190, rule);
  return doc.save();
}

}  // namespace sarvelin::pdf::templates
