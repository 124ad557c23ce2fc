// The placeholder data map: the records of one document request turned into
// one flat map from placeholder key ("student.full_name", "school.name", ...)
// to text. Which keys exist depends on which fields were given: a key left out
// keeps its placeholder untouched in the document.
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <string_view>

#include "documents/records/document_request.hpp"

namespace sarvelin::documents {

using DataMap = std::map<std::string, std::string>;

// The two keys whose values are markup built here (their parts already escaped).
inline constexpr std::string_view kMarkupKeys[] = {"student.address_full_labels", "student.previous_name_section"};
bool is_markup_key(std::string_view key);

// ISO year-month-day to day.month.year; any other text comes back unchanged.
std::string format_date_romanian(std::string_view text);

// The county of the 8th and 9th CNP characters, "Necunoscut" for any other code.
std::string county_for_code(std::string_view code);

// Never fails. `now` is the local calendar time used for the current.* keys.
DataMap build_data_map(const GenerateDocumentRequest& request, const std::tm& now);
// Same, reading the local clock once.
DataMap build_data_map(const GenerateDocumentRequest& request);

}  // namespace sarvelin::documents
