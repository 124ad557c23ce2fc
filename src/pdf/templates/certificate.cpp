#include "pdf/document.hpp"
#include "pdf/templates/form_text.hpp"
#include "pdf/templates/forms.hpp"
#include "pdf/utils/romanian_text.hpp"

namespace sarvelin::pdf::templates {
namespace {

// The date row sits between the closing text (79) and the signature rule (65),
// clear of both.
constexpr double kDateRow = 71;

}  // namespace

PdfBytes generate_certificate(const models::CertificateData& data) {
  Document doc("Adeverință");
  const auto& school = data.school;
  const auto& student = data.student;

  draw_school_letterhead(doc, school);
  doc.centred("ADEVERINȚĂ", B, 22, 236);
  doc.centred("Nr. " + data.certificate_number + " din " + utils::format_date_ro(data.issue_date), R, 11, 226);

  doc.text("Subsemnatul/Subsemnata,", R, 11, 20, 201);
  doc.text("reprezentant legal al " + school.name, R, 11, 20, 191);
  doc.text("ADEVERESC CĂ:", B, 12, 20, 176);
  doc.text("Domnul/Doamna " + student.first_name + " " + student.last_name, R, 11, 25, 161);
  doc.text("CNP: " + student.cnp, R, 11, 25, 153);
  doc.text("Domiciliat/ă în: " + student.address + ", " + student.city + ", " + student.county, R, 10, 25, 145);
  doc.text("a absolvit cursurile de pregătire pentru obținerea permisului de conducere categoria " + data.category + ",",
           R, 11, 20, 130);
  doc.text("conform următorului program:", R, 11, 20, 122);
  doc.text("• Pregătire teoretică: " + std::to_string(data.theory_hours_completed) + " ore", R, 11, 30, 110);
  doc.text("• Pregătire practică: " + std::to_string(data.practical_hours_completed) + " ore", R, 11, 30, 102);
  doc.text("Prezenta adeverință se eliberează pentru a-i servi la înscrierea la examenul", R, 11, 20, 87);
  doc.text("de obținere a permisului de conducere.", R, 11, 20, 79);
  doc.text("Data: " + utils::format_date_ro(data.issue_date), R, 10, 20, kDateRow);
  doc.text("Semnătura și ștampila:", R, 10, 120, kDateRow);
  doc.line(120, 65, 190, 65);
  doc.centred("Adeverința este valabilă numai cu semnătura și ștampila școlii de șoferi.", R, 8, 30);
  return doc.save();
}

}  // namespace sarvelin::pdf::templates
