// The short invoice summary that travels with a document request, so that
// contracts can print the price and the number of instalments. Money travels
// as text; nothing is computed on the native side.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json_reader.hpp"

namespace sarvelin::documents {

struct InvoiceData {
  std::optional<std::string> number;
  std::optional<std::string> date;
  std::optional<std::string> total;
  std::optional<std::string> base_price;
  std::optional<std::string> discount;
  std::optional<std::int32_t> installments_count;

  static const json_reader::RecordSchema<InvoiceData>& schema();
};

}  // namespace sarvelin::documents
