#include <algorithm>

#include "pdf/document.hpp"
#include "pdf/templates/form_text.hpp"
#include "pdf/templates/forms.hpp"
#include "pdf/utils/romanian_text.hpp"

namespace sarvelin::pdf::templates {
namespace {

constexpr double kInvoiceContentBottom = 46;   // the footer's rule is at 40
constexpr double kInvoiceRight = 190;          // the table's right edge
constexpr double kBesideRightColumn = 127;     // short of "Nr." and "Data:" at 130
constexpr double kLineStepPerPt = 0.45;        // mm between wrapped lines per point of size
constexpr double kInvoiceSpaceGivenBack = 10;  // of the 20 mm between the buyer's lines and the table

void draw_invoice_footer(Document& doc) {
  doc.line(20, 40, 190, 40);
  double y = 34;
  for (const auto& line : utils::word_wrap(
           "Factura este emisă în conformitate cu legislația în vigoare. Documentul nu necesită semnătură și "
           "ștampilă pentru a fi valid conform Legii nr. 227/2015 privind Codul fiscal.",
           100)) {
    doc.centred(line, R, 8, y);
    y -= 4;
  }
}

// The table's header; `y` is the rule above the column names.
void draw_table_header(Document& doc, double y) {
  doc.line(20, y, 190, y);
  doc.text("Nr.", B, 10, 22, y - 8);
  doc.text("Descriere", B, 10, 30, y - 8);
  doc.text("Cant.", B, 10, 120, y - 8);
  doc.text("Preț unitar", B, 10, 135, y - 8);
  doc.text("Valoare", B, 10, 165, y - 8);
  doc.line(20, y - 10, 190, y - 10);
}

}  // namespace

PdfBytes generate_invoice(const models::InvoiceData& data) {
  Document doc("Factură");
  const auto& school = data.school;
  const auto& student = data.student;

  doc.text("FACTURĂ", B, 20, 130, 270);
  // The number and the date stay in the right column, the date below the
  // number however many lines the number takes.
  const double number_extra =
      doc.text_within("Nr. " + data.invoice_number, R, 11, 130, 262, kInvoiceRight, 11 * kLineStepPerPt);
  doc.text_within("Data: " + utils::format_date_ro(data.invoice_date), R, 11, 130, 256 - number_extra, kInvoiceRight,
                  11 * kLineStepPerPt);

  // The supplier's and the buyer's lines wrap (the supplier's name and CUI
  // short of the right column) and move everything below them down.
  auto row = [&](const std::string& text, double size, double y, double right) {
    doc.move_down(doc.text_within(text, R, size, 20, y, right, size * kLineStepPerPt));
  };
  doc.text("FURNIZOR:", B, 12, 20, 270);
  row(school.name, 11, 262, kBesideRightColumn);
  row("CUI: " + school.cui, 10, 256, kBesideRightColumn);
  row("Reg. Com.: " + school.reg_com, 10, 250, kInvoiceRight);
  row("Adresa: " + school.address, 10, 244, kInvoiceRight);
  row("Tel: " + school.phone, 10, 238, kInvoiceRight);
  row("Email: " + school.email, 10, 232, kInvoiceRight);

  doc.text("CUMPĂRĂTOR:", B, 12, 20, 217);
  row(student.first_name + " " + student.last_name, 11, 209, kInvoiceRight);
  row("CNP: " + student.cnp, 10, 203, kInvoiceRight);
  row("Adresa: " + student.address + ", " + student.city + ", " + student.county, 10, 197, kInvoiceRight);
  row("Tel: " + student.phone, 10, 191, kInvoiceRight);
  // Lines that wrapped above give back up to 10 mm of the space before the
  // table, so that the totals and the payment plan stay on the first page.
  doc.move_down(-std::min(-doc.offset(), kInvoiceSpaceGivenBack));

  draw_table_header(doc, 171);

  // Continuation pages repeat the table header while rows go on.
  bool in_rows = true;
  Flow flow(doc, kInvoiceContentBottom);
  flow.start_page = [&](double block_top) {
    if (in_rows) {
      doc.set_offset(flow.top() - 171);
      draw_table_header(doc, 171);
      doc.set_offset(flow.top() - 18 - block_top);
    } else {
      doc.set_offset(flow.top() - block_top);
    }
  };

  double y = 153;
  int number = 1;
  for (const auto& item : data.line_items) {
    const auto lines = utils::word_wrap(item.description, 50);
    const double row_bottom = y - (lines.size() > 1 ? 7 + 6.0 * (lines.size() - 2) : 0);
    if (y - row_bottom < 200) flow.keep(y, row_bottom);
    flow.keep(y, y);
    doc.text(std::to_string(number++), R, 10, 22, y);
    doc.text(lines.empty() ? item.description : lines.front(), R, 10, 30, y);
    doc.text(std::to_string(item.quantity), R, 10, 122, y);
    doc.text(amount_text(item.unit_price), R, 10, 135, y);
    doc.text(amount_text(item.total), R, 10, 165, y);
    y -= 7;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      flow.keep(y, y);
      doc.text(lines[i], R, 9, 30, y);
      y -= 6;
    }
  }
  in_rows = false;

  const bool has_discount = data.discount > 0;
  flow.keep(y - 2, y - 2 - 10 - 7 - (has_discount ? 7 : 0) - 2 - 8);
  y -= 2;
  doc.line(20, y, 190, y);
  y -= 10;
  doc.text("Subtotal:", B, 11, 135, y);
  doc.text(amount_text(data.subtotal) + " RON", R, 11, 165, y);
  y -= 7;
  if (has_discount) {
    doc.text("Discount:", R, 11, 135, y);
    doc.text("-" + amount_text(data.discount) + " RON", R, 11, 165, y);
    y -= 7;
  }
  y -= 2;
  doc.line(135, y, 190, y);
  y -= 8;
  doc.text("TOTAL:", B, 12, 135, y);
  doc.text(amount_text(data.total) + " RON", B, 12, 165, y);

  if (data.payment_schedule) {
    const auto lines = utils::word_wrap(*data.payment_schedule, 90);
    y -= 15;
    flow.keep(y, lines.empty() ? y : y - 7);
    doc.text("Plan de plată:", B, 11, 20, y);
    if (!lines.empty()) {
      y -= 7;
      for (const auto& line : lines) {
        flow.keep(y, y);
        doc.text(line, R, 10, 25, y);
        y -= 6;
      }
    }
  }
  doc.on_every_page([&] { draw_invoice_footer(doc); });
  return doc.save();
}

}  // namespace sarvelin::pdf::templates
