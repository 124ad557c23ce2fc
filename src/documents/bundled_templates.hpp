// The program's own copies of the document templates, selected by file name.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sarvelin::documents {

// Where template texts come from: the embedded assets in the program, or a
// test's own templates. Given a file name, answers its text or nullopt.
using TemplateSource = std::function<std::optional<std::string>(std::string_view file_name)>;

// The nine documents the native side fills itself (the payment receipt is
// filled by the page and only converted here).
bool is_bundled_template(std::string_view file_name);

// The embedded copy of a bundled template.
std::optional<std::string> embedded_template(std::string_view file_name);

// The text of a bundled template from `source` (the embedded copies by
// default). Throws bridge::CommandError "Unknown template: <name>".
std::string get_bundled_template(std::string_view file_name, const TemplateSource& source = embedded_template);

}  // namespace sarvelin::documents
