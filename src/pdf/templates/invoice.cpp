#include "pdf/document.hpp"
#include "pdf/templates/form_text.hpp"
#include "pdf/templates/forms.hpp"
#include "pdf/utils/romanian_text.hpp"

namespace sarvelin::pdf::templates {
namespace {

constexpr double kContentBottom = 46;  // the footer's rule is at 40

void draw_footer(Document& doc) {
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
  doc.text("Nr. " + data.invoice_number, R, 11, 130, 262);
  doc.text("Data: " + utils::format_date_ro(data.invoice_date), R, 11, 130, 256);

  doc.text("FURNIZOR:", B, 12, 20, 270);
  doc.text(school.name, R, 11, 20, 262);
  doc.text("CUI: " + school.cui, R, 10, 20, 256);
  doc.text("Reg. Com.: " + school.reg_com, R, 10, 20, 250);
  doc.text("Adresa: " + school.address, R, 10, 20, 244);
  doc.text("Tel: " + school.phone, R, 10, 20, 238);
  doc.text("Email: " + school.email, R, 10, 20, 232);

  doc.text("CUMPĂRĂTOR:", B, 12, 20, 217);
  doc.text(student.first_name + " " + student.last_name, R, 11, 20, 209);
  doc.text("CNP: " + student.cnp, R, 10, 20, 203);
  doc.text("Adresa: " + student.address + ", " + student.city + ", " + student.county, R, 10, 20, 197);
  doc.text("Tel: " + student.phone, R, 10, 20, 191);

  draw_table_header(doc, 171);

  // Continuation pages repeat the table header while rows go on.
  bool in_rows = true;
  Flow flow(doc, kContentBottom);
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
  doc.on_every_page([&] { draw_footer(doc); });
  return doc.save();
}

}  // namespace sarvelin::pdf::templates
