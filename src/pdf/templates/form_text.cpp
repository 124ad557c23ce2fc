/*
 * Builds the strings that forms share and draws the school's letterhead. The line builders join
 * record fields with fixed labels, so an empty field leaves its label standing. The letterhead
 * passes the result of each centred text to move_down before drawing the next, so its three lines
 * have to be drawn from top to bottom.
 */
#include "pdf/templates/form_text.hpp"

#include <charconv>
#include <cstdio>

namespace sarvelin::pdf::templates {

std::string school_contact_line(const models::SchoolInfo& s) {
  return s.address + " | Tel: " + s.phone + " | Email: " + s.email;
}

std::string school_registration_line(const models::SchoolInfo& s) { return "CUI: " + s.cui + " | Reg. Com.: " + s.reg_com; }

std::string school_phone_email_line(const models::SchoolInfo& s) { return "Tel: " + s.phone + " | Email: " + s.email; }

void draw_school_letterhead(Document& doc, const models::SchoolInfo& school) {
  doc.move_down(doc.centred_within(school.name, B, 18, 270, 7));
  doc.move_down(doc.centred_within(school_contact_line(school), R, 9, 262, 4));
  doc.move_down(doc.centred_within(school_registration_line(school), R, 9, 256, 4));
}

std::string amount_text(double amount) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", amount);
  return text;
}

std::string shortest_number(double value) {
  char text[64];
  // to_chars writes no terminating zero, so the string is cut at end: 1500.5 gives the six
  // characters "1500.5".
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  if (ec != std::errc()) return amount_text(value);
  return std::string(text, end);
}

std::string identity_document_line(const models::StudentInfo& st) {
  if (st.id_document_type == "carte_identitate")
    return "Carte de Identitate seria " + st.id_series + " nr. " + st.id_number;
  if (st.id_document_type == "pasaport") return "Pașaport nr. " + st.id_number;
  if (st.id_document_type == "permis_sedere") return "Permis unic de ședere nr. " + st.id_number;
  if (st.id_document_type == "permis_studii") return "Permis unic de studii nr. " + st.id_number;
  // A type that matches none of the above gets this neutral wording.
  return "Act de identitate nr. " + st.id_number;
}

}  // namespace sarvelin::pdf::templates
