// The native JSON record reader on a document request, and the placeholder
// data map built from what it reads.
//
// Input: the request's JSON text, as the page sends it over the bridge.
// Promises checked:
//  - a value that is not such a request is refused with ReadError (the
//    message the page shows), never another exception or a crash;
//  - the data map is built from any request that reads ("never fails");
//  - every value goes into a template HTML-escaped, the two markup values
//    carry no markup but their own <strong> around escaped parts.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "check.hpp"
#include "documents/data_map.hpp"
#include "documents/html_escape.hpp"
#include "documents/records/document_request.hpp"
#include "documents/template_filler.hpp"

using namespace sarvelin;
using namespace sarvelin::documents;

namespace {

void check_escaped(const DataMap& map) {
  for (const auto& [key, value] : map) {
    const std::string filled = replace_placeholders("{{" + key + "}}", map);
    if (!is_markup_key(key)) {
      FUZZ_CHECK(filled == escape_html(value), "value of " + key + " not inserted escaped");
      continue;
    }
    std::string bare = value;
    for (const std::string_view tag : {"<strong>", "</strong>"})
      for (std::size_t pos; (pos = bare.find(tag)) != std::string::npos;) bare.erase(pos, tag.size());
    FUZZ_CHECK(bare.find_first_of("<>\"") == std::string::npos, "markup of " + key + " carries request markup");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return 0;
  GenerateDocumentRequest request;
  try {
    request = json_reader::read<GenerateDocumentRequest>(value);
  } catch (const json_reader::ReadError& e) {
    FUZZ_CHECK(*e.what() != '\0', "a refusal without a message");
    return 0;
  } catch (const std::exception& e) {
    FUZZ_CHECK(false, std::string("the reader threw ") + typeid(e).name() + ": " + e.what());
  }
  std::tm now{};
  now.tm_year = 126;
  now.tm_mon = 2;
  now.tm_mday = 14;
  DataMap map;
  try {
    map = build_data_map(request, now);
  } catch (const std::exception& e) {
    FUZZ_CHECK(false, std::string("building the data map threw: ") + e.what());
  }
  check_escaped(map);
  return 0;
}
