/*
 * Lays out a receipt from top to bottom: letterhead, number and date, payer, amount in figures and
 * words, payment method, description and signature. The heights are nominal: wrapped text shifts
 * later drawing through move_down, and the description and signature go through Flow.
 */
#include "pdf/document.hpp"
#include "pdf/templates/form_text.hpp"
#include "pdf/templates/forms.hpp"
#include "pdf/utils/romanian_text.hpp"

namespace sarvelin::pdf::templates {
namespace {

constexpr double kReceiptContentBottom = 36;  // the footer sits at 30

void draw_receipt_footer(Document& doc) {
  doc.centred("Chitanța este valabilă numai cu semnătura și ștampila unității emitente.", R, 8, 30);
}

}  // namespace

PdfBytes generate_receipt(const models::ReceiptData& data) {
  Document doc("Chitanță");
  const auto& school = data.school;

  draw_school_letterhead(doc, school);
  doc.centred("CHITANȚĂ", B, 20, 241);
  doc.move_down(doc.centred_within("Nr. " + data.receipt_number + " din " + utils::format_date_ro(data.date), R, 11,
                                   231, 5));
  doc.line(20, 211, 190, 211);

  // Values wrap and move what follows down.
  auto row = [&](const std::string& text, double size, double x, double y) {
    // The line step follows the size: 12 points give 5.4 between wrapped lines.
    doc.move_down(doc.text_within(text, R, size, x, y, 190, size * 0.45));
  };
  doc.text("Am primit de la:", B, 11, 20, 199);
  row(data.student_name, 12, 25, 192);
  // The label goes first, because a value that wraps calls move_down and would lower a label drawn
  // after it.
  doc.text("Suma de:", B, 11, 20, 180);
  row(amount_text(data.amount) + " RON", 12, 50, 180);
  row("Adică: " + utils::number_to_words_ro(data.amount), 10, 25, 173);
  doc.text("Metoda de plată:", B, 11, 20, 161);
  row(data.payment_method, 11, 65, 161);
  doc.text("Reprezentând:", B, 11, 20, 149);

  Flow flow(doc, kReceiptContentBottom);

  double y = 142;
  for (const auto& line : utils::word_wrap(data.description, 80)) {
    flow.keep(y, y);
    doc.text(line, R, 10, 25, y);
    y -= 6;
  }
  const double s = y - 10;  // 16 below the last line, 132 when there is none
  // The rule, the label and the signature line span 40 and are kept as one block.
  flow.keep(s, s - 40);
  doc.line(20, s, 190, s);
  doc.text("Semnătura și ștampila:", R, 10, 20, s - 25);
  doc.line(70, s - 40, 170, s - 40);
  doc.on_every_page([&] { draw_receipt_footer(doc); });
  return doc.save();
}

}  // namespace sarvelin::pdf::templates
