/*
 * Hands out template texts by file name from a fixed list. The list is checked before the source
 * is asked, so a name outside it never reaches the source; a listed name the source lacks ends in
 * the same error.
 */
#include "documents/bundled_templates.hpp"

#include <array>

#include "assets/asset_table.hpp"
#include "bridge/command.hpp"

namespace sarvelin::documents {
namespace {

constexpr std::array<std::string_view, 9> kBundled = {
    "acord-prelucrare-date.html", "cerere-inscriere.html",  "contract-scolarizare.html",
    "contract-ore-suplimentare.html", "cerere-sef-serviciu.html", "fise-scolarizare.html",
    "caiet-cursant.html",         "formular-cazier.html",   "fisa-penalizare-examen.html",
};

}  // namespace

// The match is exact, including case and extension.
bool is_bundled_template(std::string_view file_name) {
  for (auto name : kBundled)
    if (name == file_name) return true;
  return false;
}

// Does not consult the list itself; get_bundled_template does that first.
std::optional<std::string> embedded_template(std::string_view file_name) {
  return assets::find_asset("/templates/" + std::string(file_name));
}

std::string get_bundled_template(std::string_view file_name, const TemplateSource& source) {
  if (is_bundled_template(file_name)) {
    if (auto text = source(file_name)) return *text;
  }
  throw bridge::CommandError("Unknown template: " + std::string(file_name));
}

}  // namespace sarvelin::documents
