// Conversion of one HTML text into one PDF file through the external
// converter wkhtmltopdf, run as a child process with a fixed argument list.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace sarvelin::documents::html_to_pdf {

enum class Orientation { Portrait, Landscape };

// A stalled converter is stopped after this long and the conversion fails.
inline constexpr std::chrono::seconds kConverterTimeLimit{120};

// The options before the two paths: 20 of them, 22 with the landscape pair.
// Scripts are off and the converter may read local files only inside
// `readable_folder` (the conversion's own).
std::vector<std::string> converter_options(Orientation orientation, const std::filesystem::path& readable_folder);

// The converter to run: a "wkhtmltopdf-<target triple>" in the working folder
// when it is the user's own and nobody else may write it, else the one beside
// the executable, else "wkhtmltopdf" from PATH. Throws bridge::CommandError.
std::string locate_converter();

// Runs the converter on `html_path` into `pdf_path`; success is exit code 0.
// `environment` ("NAME=value") is added to the converter's environment.
// Throws bridge::CommandError with the converter's output on any other end.
void run_wkhtmltopdf_sidecar(const std::vector<std::string>& options, const std::filesystem::path& html_path,
                             const std::filesystem::path& pdf_path, const std::vector<std::string>& environment = {});

// Writes the HTML to a private temporary folder of this conversion, converts
// it there (the converter keeps its caches there too), always removes that
// folder, and answers the PDF's bytes. Throws bridge::CommandError.
std::string html_to_pdf_bytes(const std::string& html, Orientation orientation = Orientation::Portrait);

// The same, with the PDF put in place at `pdf_path` only after a successful
// conversion, replacing the file (or link) of that name whole.
void html_to_pdf(const std::string& html, const std::filesystem::path& pdf_path,
                 Orientation orientation = Orientation::Portrait);
inline void html_to_pdf_landscape(const std::string& html, const std::filesystem::path& pdf_path) {
  html_to_pdf(html, pdf_path, Orientation::Landscape);
}

// The HTML as the converter gets it: with the style that makes CSS
// millimetres print at true size.
std::string with_true_scale(const std::string& html);

}  // namespace sarvelin::documents::html_to_pdf
