// The six forms. Each draws its record and returns the finished PDF, or
// throws FormError with the text the command answers. The interface makes its
// documents through the HTML templates instead; the form commands
// (commands/pdf_commands) are granted to no window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "pdf/models/form_records.hpp"

namespace sarvelin::pdf::templates {

using PdfBytes = std::vector<std::uint8_t>;

PdfBytes generate_invoice(const models::InvoiceData& data);
PdfBytes generate_receipt(const models::ReceiptData& data);
// Images named in the school record are used only from inside `image_root`.
PdfBytes generate_contract(const models::ContractData& data, const std::filesystem::path& image_root);
PdfBytes generate_certificate(const models::CertificateData& data);
PdfBytes generate_exam_request(const models::ExamRequestData& data);
PdfBytes generate_criminal_record_consent(const models::CriminalRecordConsentData& data);

}  // namespace sarvelin::pdf::templates
