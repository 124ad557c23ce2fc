// The native JSON record reader on the form commands' records.
//
// Input: JSON text, read as every form record in turn.
// Promises checked:
//  - a value that is not the record is refused with ReadError, whose message
//    has the shared wording, never another exception or a crash.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "pdf/models/form_records.hpp"

using namespace sarvelin;
using namespace sarvelin::pdf::models;

namespace {

bool has_shared_wording(const std::string& message) {
  for (const char* start : {"missing field `", "invalid type: ", "invalid value: ", "invalid length "})
    if (message.rfind(start, 0) == 0) return true;
  return false;
}

template <class Record>
void read_as(const Json& value) {
  try {
    (void)json_reader::read<Record>(value);
  } catch (const json_reader::ReadError& e) {
    FUZZ_CHECK(has_shared_wording(e.what()), std::string("a refusal in other words: ") + e.what());
  } catch (const std::exception& e) {
    FUZZ_CHECK(false, std::string("the reader threw ") + typeid(e).name() + ": " + e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Json value = Json::parse(std::string_view(reinterpret_cast<const char*>(data), size), nullptr, false);
  if (value.is_discarded()) return 0;
  read_as<SchoolInfo>(value);
  read_as<StudentInfo>(value);
  read_as<InvoiceLineItem>(value);
  read_as<InvoiceData>(value);
  read_as<ReceiptData>(value);
  read_as<ContractData>(value);
  read_as<CertificateData>(value);
  read_as<ExamRequestData>(value);
  read_as<CriminalRecordConsentData>(value);
  return 0;
}
