/*
 * Draws text, lines and images with libHaru, taking millimetres and converting them to points at
 * the last moment. The text, line and image methods add offset_ to y and draw on page_, so a Flow
 * can move a form's fixed coordinates onto another page by changing the offset. Values of unknown
 * length go through fit, which keeps one line, shrinks it or calls wrap, and the resulting lines
 * end in text like any other. The constructor loads the fonts and opens the first page, so drawing
 * can start at once, and save copies the finished PDF out of libHaru's memory stream.
 */
#include "pdf/document.hpp"

#include <hpdf_doc.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "pdf/form_error.hpp"

namespace sarvelin::pdf {
namespace {

// An inch is 72 points or 25.4 mm, so the 210 mm page width becomes about 595.3 points.
constexpr double kPointsPerMm = 72.0 / 25.4;

double pt(double mm) { return mm * kPointsPerMm; }

// A text wider than its room by at most this share is drawn smaller rather
// than wrapped, so that a name a few letters too long keeps its one line.
constexpr double kLargestShrink = 0.85;
// A text that needs more lines than this at its own size is wrapped at this
// share of its size (never under kMinTextPt), its lines set closer in the same
// proportion: a long value takes less of the page and leaves the form on it.
constexpr std::size_t kLinesAtOwnSize = 2;
constexpr double kWrapShrink = 0.7;

// Start of the UTF-8 character after the one at `at`, found by passing over continuation bytes: in
// "șa" it goes from 0 to 2. It moves at least one byte, so from the end of the text it returns
// size() + 1, which is what stops the cutting loop in wrap.
std::size_t next_character(std::string_view text, std::size_t at) {
  ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

}  // namespace

void Document::on_error(HPDF_STATUS, HPDF_STATUS, void*) {
  // The error stays recorded in the document; callers check return values.
}

Document::Document(std::string_view title) {
  doc_ = HPDF_New(&Document::on_error, this);
  if (doc_ == nullptr) throw FormError("Failed to create PDF: out of memory");
  // The destructor does not run for a constructor that throws, so the document has to be freed
  // here.
  try {
    HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
    fonts_ = fonts::Fonts::load(doc_);
    // The title is read in the encoder current at that moment, so the encoder is set first and
    // must match the bytes to_metadata_encoding gives.
    HPDF_SetCurrentEncoder(doc_, fonts::kMetadataEncoding);
    HPDF_SetInfoAttr(doc_, HPDF_INFO_TITLE, fonts::to_metadata_encoding(title).c_str());
    new_page();
  } catch (...) {
    HPDF_Free(doc_);
    throw;
  }
}

Document::~Document() {
  if (doc_ != nullptr) HPDF_Free(doc_);
}

// Makes a fresh A4 page the current one and records it for on_every_page. The offset is left as it
// was, so whoever breaks a page has to set it for what follows.
void Document::new_page() {
  page_ = HPDF_AddPage(doc_);
  if (page_ == nullptr) throw FormError("Failed to add a page: " + writer_cause(doc_));
  HPDF_Page_SetWidth(page_, static_cast<HPDF_REAL>(pt(kPageWidthMm)));
  HPDF_Page_SetHeight(page_, static_cast<HPDF_REAL>(pt(kPageHeightMm)));
  pages_.push_back(page_);
}

double Document::text_width_mm(std::string_view text, Style style, double size_pt) const {
  return fonts_.face(style).width_points(text, size_pt) / kPointsPerMm;
}

// Tries one line, then a slightly smaller line, then wrapping. In a room of 100 mm, a 10 pt text
// 110 mm wide is drawn at 9.09 pt, above the 8.5 pt limit; one 125 mm wide would need 8 pt and is
// wrapped instead.
FittedText Document::fit(std::string_view text, Style style, double size_pt, double width_mm) const {
  const double width = text_width_mm(text, style, size_pt);
  if (width <= width_mm) return {{std::string(text)}, size_pt};
  const double shrunk = size_pt * width_mm / width;
  if (shrunk >= std::max(kMinTextPt, size_pt * kLargestShrink)) return {{std::string(text)}, shrunk};

  FittedText fitted = wrap(text, style, size_pt, width_mm);
  if (fitted.lines.size() <= kLinesAtOwnSize) return fitted;
  // 12 pt becomes 8.4 pt, while 8 pt would become 5.6 and is held at 7. A text asked for at 7 pt
  // or less gains nothing from this and keeps its first wrapping.
  const double smaller = std::max(kMinTextPt, size_pt * kWrapShrink);
  if (smaller >= size_pt) return fitted;
  fitted = wrap(text, style, smaller, width_mm);
  // From 12 pt to 8.4 pt the scale is 0.7, so a 6 mm step becomes 4.2 mm and three lines add 8.4
  // mm below the first.
  fitted.step_scale = smaller / size_pt;
  return fitted;
}

FittedText Document::wrap(std::string_view text, Style style, double size_pt, double width_mm) const {
  // Whole words while they fit, a word wider than the room cut between two letters.
  FittedText fitted{{}, size_pt};
  std::string line;
  auto fits = [&](std::string_view candidate) { return text_width_mm(candidate, style, size_pt) <= width_mm; };
  std::size_t at = 0;
  while (at < text.size()) {
    // Leading, trailing and repeated spaces are dropped here; joining two words puts a single
    // space back.
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end;
    const std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
    if (fits(joined)) {
      line = joined;
      continue;
    }
    // The waiting line is closed before the new word is cut, so the pieces of a long word start on
    // a line of their own.
    if (!line.empty()) fitted.lines.push_back(line);
    line.clear();
    while (!fits(word)) {
      // A piece takes at least one whole character even when that alone is wider than the room, so
      // each cut shortens the word.
      std::size_t cut = next_character(word, 0);
      // Grows the piece a character at a time; `cut` stays at the last length that fitted.
      for (std::size_t next = next_character(word, cut); next <= word.size() && fits(word.substr(0, next));
           next = next_character(word, next))
        cut = next;
      fitted.lines.emplace_back(word.substr(0, cut));
      word.remove_prefix(cut);
    }
    // The rest of a cut word stays open as the current line, so the next words can still join it.
    line = std::string(word);
  }
  // A text that is empty or only spaces leaves no lines at all.
  if (!line.empty()) fitted.lines.push_back(line);
  return fitted;
}

void Document::draw_lines(const FittedText& fitted, Style style, double x_mm, double y_mm, double step_mm) {
  for (const auto& line : fitted.lines) {
    text(line, style, fitted.size_pt, x_mm, y_mm);
    y_mm -= step_mm * fitted.step_scale;
  }
}

double Document::text_within(std::string_view text, Style style, double size_pt, double x_mm, double y_mm,
                             double right_mm, double step_mm) {
  const FittedText fitted = fit(text, style, size_pt, right_mm - x_mm);
  draw_lines(fitted, style, x_mm, y_mm, step_mm);
  return fitted.extra_mm(step_mm);
}

double Document::centred_within(std::string_view text, Style style, double size_pt, double y_mm, double step_mm) {
  // Four margins of 10 mm leave 170 mm, narrower than the 190 mm that centred allows, so centred
  // does not shrink these lines again.
  const FittedText fitted = fit(text, style, size_pt, kPageWidthMm - 4 * kPageMarginMm);
  for (const auto& line : fitted.lines) {
    centred(line, style, fitted.size_pt, y_mm);
    y_mm -= step_mm * fitted.step_scale;
  }
  return fitted.extra_mm(step_mm);
}

void Document::text(std::string_view text, Style style, double size_pt, double x_mm, double y_mm) {
  if (text.empty()) return;
  const double room = kPageWidthMm - kPageMarginMm - x_mm;
  const double width = text_width_mm(text, style, size_pt);
  // Width grows in proportion to size, so one multiplication makes the text end at the margin: at
  // x = 20 the room is 180 mm, and 200 mm of 10 pt text is drawn at 9 pt. kMinTextPt is not
  // applied here, only in fit.
  if (width > room && room > 0) size_pt *= room / width;
  const fonts::Face& face = fonts_.face(style);
  HPDF_Page_BeginText(page_);
  HPDF_Page_MoveTextPos(page_, static_cast<HPDF_REAL>(pt(x_mm)), static_cast<HPDF_REAL>(pt(y_mm + offset_)));
  HPDF_Page_SetFontAndSize(page_, face.handle, static_cast<HPDF_REAL>(size_pt));
  // Goes through the same replacement as width_points, so the text drawn is the text that was
  // measured.
  HPDF_Page_ShowText(page_, fonts::drawable(face.handle, text).c_str());
  HPDF_Page_EndText(page_);
}

void Document::centred(std::string_view text, Style style, double size_pt, double y_mm) {
  const double room = kPageWidthMm - 2 * kPageMarginMm;
  const double width = text_width_mm(text, style, size_pt);
  // Once shrunk to the full 190 mm the text fills the room, so centring it means starting at the
  // left margin.
  if (width > room) {
    size_pt *= room / width;
    this->text(text, style, size_pt, kPageMarginMm, y_mm);
    return;
  }
  this->text(text, style, size_pt, (kPageWidthMm - width) / 2, y_mm);
}

void Document::line(double x1_mm, double y1_mm, double x2_mm, double y2_mm) {
  HPDF_Page_MoveTo(page_, static_cast<HPDF_REAL>(pt(x1_mm)), static_cast<HPDF_REAL>(pt(y1_mm + offset_)));
  HPDF_Page_LineTo(page_, static_cast<HPDF_REAL>(pt(x2_mm)), static_cast<HPDF_REAL>(pt(y2_mm + offset_)));
  HPDF_Page_Stroke(page_);
}

void Document::image(const DecodedImage& image, double x_mm, double y_mm, double dpi) {
  // Pixels to millimetres: 300 pixels at 150 dpi are 50.8 mm.
  double width = image.width * 25.4 / dpi;
  double height = image.height * 25.4 / dpi;
  const double y = y_mm + offset_;
  const double room_x = kPageWidthMm - kPageMarginMm - x_mm;
  const double room_y = kPageHeightMm - kPageMarginMm - y;
  if (room_x <= 0 || room_y <= 0 || y < kPageMarginMm) return;
  // One factor for both sides keeps the proportions, and the 1.0 keeps a small image from being
  // enlarged.
  const double scale = std::min({1.0, room_x / width, room_y / height});
  width *= scale;
  height *= scale;

  HPDF_Image pixels = HPDF_LoadRawImageFromMem(doc_, image.rgb.data(), image.width, image.height,
                                               HPDF_CS_DEVICE_RGB, 8);
  if (pixels == nullptr) {
    // libHaru holds on to an error until it is reset; the form goes on without this image, so the
    // error must not linger.
    HPDF_ResetError(doc_);
    return;
  }
  if (!image.alpha.empty()) {
    HPDF_Image mask = HPDF_LoadRawImageFromMem(doc_, image.alpha.data(), image.width, image.height,
                                               HPDF_CS_DEVICE_GRAY, 8);
    if (mask != nullptr && HPDF_Image_AddSMask(pixels, mask) == HPDF_OK) {
      // Soft masks arrived with PDF 1.4; the file says so.
      doc_->pdf_version = std::max(doc_->pdf_version, HPDF_VER_14);
    } else {
      // Without its mask the image is still drawn, only opaque.
      HPDF_ResetError(doc_);
    }
  }
  HPDF_Page_DrawImage(page_, pixels, static_cast<HPDF_REAL>(pt(x_mm)), static_cast<HPDF_REAL>(pt(y)),
                      static_cast<HPDF_REAL>(pt(width)), static_cast<HPDF_REAL>(pt(height)));
}

std::vector<std::uint8_t> Document::save() {
  if (HPDF_SaveToStream(doc_) != HPDF_OK) throw FormError("Failed to save PDF: " + writer_cause(doc_));
  std::vector<std::uint8_t> bytes(HPDF_GetStreamSize(doc_));
  // Moves the reading position back to the start of the stream.
  HPDF_ResetStream(doc_);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    HPDF_UINT32 chunk = static_cast<HPDF_UINT32>(bytes.size() - filled);
    const HPDF_STATUS status = HPDF_ReadFromStream(doc_, bytes.data() + filled, &chunk);
    // libHaru sets `chunk` to the bytes it really copied, and the end of the stream can arrive
    // together with the last of them, so they are counted before the status is looked at.
    filled += chunk;
    if (status == HPDF_STREAM_EOF) break;
    if (status != HPDF_OK) throw FormError("Failed to save PDF: " + writer_cause(doc_));
  }
  bytes.resize(filled);
  return bytes;
}

// Compares the lowest baseline with the limit after the offset is added. With a limit of 20 and an
// offset of -15, a block from 60 to 30 would end at 15 and moves to a new page; with top_ at 277
// the offset becomes 217 and the block spans 277 to 247. When start_page is set, it alone decides
// the new offset.
bool Flow::keep(double top_y, double bottom_y) {
  if (bottom_y + doc_.offset() >= bottom_limit_) return false;
  doc_.new_page();
  if (start_page)
    start_page(top_y);
  else
    doc_.set_offset(top_ - top_y);
  return true;
}

}  // namespace sarvelin::pdf
