/*
 * Binds the invoice summary to its JSON keys through one table, built on first use and shared
 * afterwards.
 */
#include "documents/records/invoice_data.hpp"

namespace sarvelin::documents {

const json_reader::RecordSchema<InvoiceData>& InvoiceData::schema() {
  // All six members are optional; installments_count is the only number, a 32-bit integer, and the
  // amounts stay text.
  static const auto s = json_reader::RecordSchema<InvoiceData>("InvoiceData")
                            .field("number", &InvoiceData::number)
                            .field("date", &InvoiceData::date)
                            .field("total", &InvoiceData::total)
                            .field("base_price", &InvoiceData::base_price)
                            .field("discount", &InvoiceData::discount)
                            .field("installments_count", &InvoiceData::installments_count);
  return s;
}

}  // namespace sarvelin::documents
