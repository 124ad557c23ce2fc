/*
 * Fills an HTML template in two separate steps: one swaps the five school image placeholders for
 * inline images or their fallbacks, the other replaces named placeholders with texts from a map.
 * Both return new text and leave the input unchanged. Images go in as markup, while map values are
 * escaped unless their key is a markup key.
 */
#include "documents/template_filler.hpp"

#include <string_view>

#include "documents/html_escape.hpp"

namespace sarvelin::documents {
namespace {

constexpr std::string_view kSignatureLine =
    "<span style=\"display:inline-block; width:180px; border-bottom:1px solid #000; margin-top:10px;\">&nbsp;</span>";
constexpr std::string_view kStampLine =
    "<span style=\"display:inline-block; width:80px; border-bottom:1px solid #000; margin-top:10px;\">&nbsp;</span>";

// `base64` must already be encoded and is labelled PNG whatever it holds. `style` lands in a
// double-quoted attribute as it is, so it must not contain a double quote. Only nullopt selects
// `without_image`.
std::string image_element(const std::optional<std::string>& base64, std::string_view style,
                          std::string_view without_image) {
  if (!base64) return std::string(without_image);
  std::string out = "<img src=\"data:image/png;base64,";
  out += *base64;
  out += "\" style=\"";
  out += style;
  out += "\" />";
  return out;
}

// Skips past each inserted text, so replacing "a" with "aa" in "a" gives "aa" and stops. `from`
// must not be empty: it would match at every position and the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
    text.replace(pos, from.size(), to);
}

// Placeholder keys are short dotted names; looking no further than this keeps
// the scan linear on text full of braces (style sheets).
constexpr std::size_t kLongestPlaceholder = 128;

// The map entry when `html` at `pos` opens a placeholder of a map key:
// "{{key}}" first, then "{key}". Sets `length` to the placeholder's size.
const std::pair<const std::string, std::string>* placeholder_at(std::string_view html, std::size_t pos,
                                                                 const DataMap& map, std::size_t& length) {
  const std::string_view window = html.substr(pos, kLongestPlaceholder);
  // For "{{a.b}}" the arguments are 2, 5 and 2, giving key "a.b" and length 7; for "{a.b}" they
  // are 1, 4 and 1, giving length 5.
  auto lookup = [&](std::size_t key_start, std::size_t close, std::size_t closer) {
    auto it = map.find(std::string(window.substr(key_start, close - key_start)));
    // The cast gives both returns the same type, which the lambda's deduced return type requires.
    if (it == map.end()) return static_cast<const std::pair<const std::string, std::string>*>(nullptr);
    length = close + closer;
    return &*it;
  };
  if (window.size() > 1 && window[1] == '{') {
    const auto close = window.find("}}", 2);
    if (close != std::string_view::npos)
      if (const auto* entry = lookup(2, close, 2)) return entry;
  }
  const auto close = window.find('}', 1);
  if (close == std::string_view::npos) return nullptr;
  return lookup(1, close, 1);
}

}  // namespace

std::string replace_image_placeholders(const std::string& html, const SchoolImages& images) {
  std::string out = html;
  // A missing logo leaves nothing behind, while a missing signature or stamp leaves a ruled line.
  replace_all(out, "{{school.logo_img}}",
              image_element(images.logo, "display:block; margin:0 auto 8px auto; max-height:72px;", ""));
  replace_all(out, "{{school.director_signature_img}}",
              image_element(images.director_signature, "display:block; max-height:120px;", kSignatureLine));
  replace_all(out, "{{school.manager_signature_img}}",
              image_element(images.manager_signature, "display:block; max-height:120px;", kSignatureLine));
  replace_all(out, "{{school.secretary_signature_img}}",
              image_element(images.secretary_signature, "display:block; max-height:120px;", kSignatureLine));
  replace_all(out, "{{school.stamp_img}}", image_element(images.stamp, "display:block; max-height:108px;", kStampLine));
  return out;
}

// Scans once from left to right and does not look at inserted values again, so braces inside a
// value cannot open another placeholder.
std::string replace_placeholders(const std::string& html, const DataMap& map) {
  std::string out;
  out.reserve(html.size() + html.size() / 4);
  std::size_t pos = 0;
  while (pos < html.size()) {
    const auto brace = html.find('{', pos);
    if (brace == std::string::npos) {
      out.append(html, pos, std::string::npos);
      break;
    }
    out.append(html, pos, brace - pos);
    std::size_t length = 0;
    if (const auto* entry = placeholder_at(html, brace, map, length)) {
      out += is_markup_key(entry->first) ? entry->second : escape_html(entry->second);
      pos = brace + length;
    } else {
      // Only one brace is passed over, so the next can still open a placeholder: with a known key
      // "a", the text "{{a}" gives "{" followed by the value.
      out += '{';
      pos = brace + 1;
    }
  }
  return out;
}

}  // namespace sarvelin::documents
