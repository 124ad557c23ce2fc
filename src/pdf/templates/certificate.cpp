#include <algorithm>

#include "pdf/document.hpp"
#include "pdf/templates/form_text.hpp"
#include "pdf/templates/forms.hpp"
#include "pdf/utils/romanian_text.hpp"

namespace sarvelin::pdf::templates {
namespace {

// The date row sits between the closing text (79) and the signature rule (65),
// clear of both.
constexpr double kDateRow = 71;
constexpr double kCertificateContentBottom = 36;  // clear of the footer at 30
constexpr double kCertificateRight = 190;
// Lines of the letterhead that wrapped give back up to this much of the wide
// space under the certificate's number, and lines of the representative's
// sentence up to kCertificateSecondSpaceGivenBack of the space before
// "ADEVERESC CĂ:", so that the closing part stays on the page.
constexpr double kCertificateSpaceGivenBack = 12;
constexpr double kCertificateSecondSpaceGivenBack = 5;

}  // namespace

PdfBytes generate_certificate(const models::CertificateData& data) {
  Document doc("Adeverință");
  const auto& school = data.school;
  const auto& student = data.student;

  // Values wrap and move what follows down; the closing part goes to a second
  // page rather than onto the footer.
  auto row = [&](const std::string& text, double size, double x, double y) {
    doc.move_down(doc.text_within(text, R, size, x, y, kCertificateRight, size * 0.45));
  };
  draw_school_letterhead(doc, school);
  doc.centred("ADEVERINȚĂ", B, 22, 236);
  doc.move_down(doc.centred_within(
      "Nr. " + data.certificate_number + " din " + utils::format_date_ro(data.issue_date), R, 11, 226, 5));

  doc.move_down(-std::min(-doc.offset(), kCertificateSpaceGivenBack));
  doc.text("Subsemnatul/Subsemnata,", R, 11, 20, 201);
  const double before = doc.offset();
  row("reprezentant legal al " + school.name, 11, 20, 191);
  doc.move_down(-std::min(before - doc.offset(), kCertificateSecondSpaceGivenBack));
  doc.text("ADEVERESC CĂ:", B, 12, 20, 176);
  row("Domnul/Doamna " + student.first_name + " " + student.last_name, 11, 25, 161);
  row("CNP: " + student.cnp, 11, 25, 153);
  row("Domiciliat/ă în: " + student.address + ", " + student.city + ", " + student.county, 10, 25, 145);
  Flow flow(doc, kCertificateContentBottom);
  flow.keep(130, 65);
  row("a absolvit cursurile de pregătire pentru obținerea permisului de conducere categoria " + data.category + ",", 11,
      20, 130);
  doc.text("conform următorului program:", R, 11, 20, 122);
  doc.text("• Pregătire teoretică: " + std::to_string(data.theory_hours_completed) + " ore", R, 11, 30, 110);
  doc.text("• Pregătire practică: " + std::to_string(data.practical_hours_completed) + " ore", R, 11, 30, 102);
  doc.text("Prezenta adeverință se eliberează pentru a-i servi la înscrierea la examenul", R, 11, 20, 87);
  doc.text("de obținere a permisului de conducere.", R, 11, 20, 79);
  doc.text("Data: " + utils::format_date_ro(data.issue_date), R, 10, 20, kDateRow);
  doc.text("Semnătura și ștampila:", R, 10, 120, kDateRow);
  doc.line(120, 65, 190, 65);
  doc.on_every_page(
      [&] { doc.centred("Adeverința este valabilă numai cu semnătura și ștampila școlii de șoferi.", R, 8, 30); });
  return doc.save();
}

}  // namespace sarvelin::pdf::templates
