// Texts that several forms print the same way.
#pragma once

#include <string>

#include "pdf/document.hpp"
#include "pdf/models/form_records.hpp"

namespace sarvelin::pdf::templates {

// "address | Tel: phone | Email: email"
std::string school_contact_line(const models::SchoolInfo& school);
// "CUI: cui | Reg. Com.: reg_com"
std::string school_registration_line(const models::SchoolInfo& school);
// "Tel: phone | Email: email"
std::string school_phone_email_line(const models::SchoolInfo& school);

// The school's name, contact line and registration line centred at the top
// of the receipt and the certificate; what follows moves down as they wrap.
void draw_school_letterhead(Document& doc, const models::SchoolInfo& school);

// Two decimals, a point, no grouping: 1234.5 gives "1234.50".
std::string amount_text(double amount);
// The shortest decimal that reads back to the same number: 1500, 1500.5.
std::string shortest_number(double value);

// The contract's line for the student's identity document.
std::string identity_document_line(const models::StudentInfo& student);

}  // namespace sarvelin::pdf::templates
