// The template filler: placeholders of the data map and the school images.
//
// Input: "<key>=<value>" lines (the data map), an empty line, then the
// template. Keys are kept to what a data map holds (no "}", short).
// Promises checked:
//  - with no map entry to fill, the template comes back unchanged;
//  - each "{{key}}" or "{key}" of a map key becomes its value, escaped (the
//    two markup keys as built), scanning the template once: text inside an
//    inserted value is never taken for a placeholder; checked against a
//    plain reference that tries every key at every brace;
//  - the image placeholders are all replaced when the images hold no braces.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "documents/html_escape.hpp"
#include "documents/template_filler.hpp"

using namespace sarvelin::documents;

namespace {

std::string reference_fill(const std::string& html, const DataMap& map) {
  std::string out;
  for (std::size_t pos = 0; pos < html.size();) {
    if (html[pos] != '{') {
      out += html[pos++];
      continue;
    }
    const std::pair<const std::string, std::string>* found = nullptr;
    std::size_t length = 0;
    for (const auto& entry : map)
      if (html.compare(pos, entry.first.size() + 4, "{{" + entry.first + "}}") == 0) {
        found = &entry;
        length = entry.first.size() + 4;
      }
    if (!found)
      for (const auto& entry : map)
        if (html.compare(pos, entry.first.size() + 2, "{" + entry.first + "}") == 0) {
          found = &entry;
          length = entry.first.size() + 2;
        }
    if (!found) {
      out += html[pos++];
      continue;
    }
    out += is_markup_key(found->first) ? found->second : escape_html(found->second);
    pos += length;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  DataMap map;
  for (;;) {
    const auto nl = input.find('\n');
    if (nl == std::string_view::npos) break;
    const std::string_view line = input.substr(0, nl);
    input.remove_prefix(nl + 1);
    if (line.empty()) break;
    const auto eq = line.find('=');
    const std::string key(line.substr(0, eq));
    if (key.find('}') != std::string::npos || key.size() > 100) continue;
    map[key] = eq == std::string_view::npos ? "" : std::string(line.substr(eq + 1));
  }
  const std::string html(input);

  FUZZ_CHECK(replace_placeholders(html, {}) == html, "a template changed with nothing to fill");
  const std::string filled = replace_placeholders(html, map);
  FUZZ_CHECK(filled == reference_fill(html, map), "placeholders filled differently from the reference");

  SchoolImages images;
  if (map.count("logo")) images.logo = map["logo"];
  if (map.count("stamp")) images.stamp = map["stamp"];
  bool braces = false;
  for (const auto* image : {&images.logo, &images.stamp})
    braces = braces || (*image && (*image)->find_first_of("{}") != std::string::npos);
  const std::string with_images = replace_image_placeholders(html, images);
  // Without a logo its placeholder goes away without a trace, which may join
  // the text around it into another placeholder; that case is left out.
  if (!braces && images.logo)
    for (const char* placeholder : {"{{school.logo_img}}", "{{school.director_signature_img}}",
                                    "{{school.manager_signature_img}}", "{{school.secretary_signature_img}}",
                                    "{{school.stamp_img}}"})
      FUZZ_CHECK(with_images.find(placeholder) == std::string::npos, std::string("left in place: ") + placeholder);
  return 0;
}
