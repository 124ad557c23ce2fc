// The page toolkit every form draws with: A4 pages, text placed in millimetres
// from the bottom-left corner (y is the baseline), straight lines and decoded
// images, saved to bytes in memory.
//
// Forms give their positions for one page. Content that would run past the
// bottom of a page goes through a Flow, which moves it onto a new page with
// the same vertical steps; nothing is drawn outside the page.
#pragma once

#include <hpdf.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/fonts/fonts.hpp"
#include "pdf/images.hpp"

namespace sarvelin::pdf {

using fonts::Style;
inline constexpr Style R = Style::Regular;
inline constexpr Style B = Style::Bold;

inline constexpr double kPageWidthMm = 210.0;
inline constexpr double kPageHeightMm = 297.0;
inline constexpr double kPageMarginMm = 10.0;  // nothing is drawn nearer the page's edge
inline constexpr double kMinTextPt = 7.0;      // a value is never drawn smaller than this

// A text fitted to a width: one line (drawn a little smaller when it is a
// little too wide), two lines at its own size, or, when it needs more, lines
// of a smaller size set closer together.
struct FittedText {
  std::vector<std::string> lines;
  double size_pt = 0;
  // The share of the caller's line step the lines keep (their size against the asked one).
  double step_scale = 1;
  // Height the lines after the first add, `step_mm` apart at the asked size.
  double extra_mm(double step_mm) const {
    return lines.size() > 1 ? step_mm * step_scale * static_cast<double>(lines.size() - 1) : 0;
  }
};

class Document {
 public:
  // A new document with its title and one A4 portrait page. Throws FormError.
  explicit Document(std::string_view title);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Draws `text` on one line, left-aligned at x. A text that would cross the
  // right margin is drawn smaller so that it ends there.
  void text(std::string_view text, Style style, double size_pt, double x_mm, double y_mm);
  // Draws `text` with its middle on the middle of the page width.
  void centred(std::string_view text, Style style, double size_pt, double y_mm);
  void line(double x1_mm, double y1_mm, double x2_mm, double y2_mm);
  // Places the image unscaled at `dpi`, lower-left corner at (x, y); an image
  // too large for the page is scaled down to stay on it.
  void image(const DecodedImage& image, double x_mm, double y_mm, double dpi);

  double text_width_mm(std::string_view text, Style style, double size_pt) const;

  // Values whose length is not known: `text` fitted between x and `right_mm`
  // (see fit). Drawn left-aligned, or centred on the page 20 mm clear of each side,
  // the first line at y and each next one `step_mm` lower. Both return the
  // height added below the first line, by which the caller moves what follows.
  FittedText fit(std::string_view text, Style style, double size_pt, double width_mm) const;
  // `text` in lines of `size_pt` that each fit `width_mm`, every letter kept in order.
  FittedText wrap(std::string_view text, Style style, double size_pt, double width_mm) const;
  double text_within(std::string_view text, Style style, double size_pt, double x_mm, double y_mm, double right_mm,
                     double step_mm);
  double centred_within(std::string_view text, Style style, double size_pt, double y_mm, double step_mm);
  void draw_lines(const FittedText& fitted, Style style, double x_mm, double y_mm, double step_mm);
  // Moves everything drawn from now on down by `mm`.
  void move_down(double mm) { offset_ -= mm; }

  // Vertical offset added to every y drawn from now on (used by Flow).
  double offset() const { return offset_; }
  void set_offset(double mm) { offset_ = mm; }

  void new_page();
  int page_count() const { return static_cast<int>(pages_.size()); }
  // Draws on every page in turn (footers), offset 0, then returns to the last.
  template <class Draw>
  void on_every_page(Draw&& draw) {
    const double saved = offset_;
    offset_ = 0;
    for (HPDF_Page page : pages_) {
      page_ = page;
      draw();
    }
    page_ = pages_.back();
    offset_ = saved;
  }

  // The finished PDF. Throws FormError "Failed to save PDF: ...".
  std::vector<std::uint8_t> save();

 private:
  static void on_error(HPDF_STATUS error, HPDF_STATUS detail, void* self);

  HPDF_Doc doc_ = nullptr;
  HPDF_Page page_ = nullptr;
  fonts::Fonts fonts_;
  double offset_ = 0;
  std::vector<HPDF_Page> pages_;
};

// Keeps blocks of a form on the page: a block whose lowest baseline would fall
// below `bottom_limit` starts a new page, where its top lands at `top`.
class Flow {
 public:
  Flow(Document& doc, double bottom_limit, double top = 277.0) : doc_(doc), bottom_limit_(bottom_limit), top_(top) {}

  // Call before drawing a block whose baselines span top_y..bottom_y in the
  // form's own coordinates. Returns true when a new page was started.
  bool keep(double top_y, double bottom_y);

  // What a new page draws first (a footer, a repeated table header); it may
  // change the document's offset. By default the block's top goes to `top`.
  std::function<void(double block_top)> start_page;

  double top() const { return top_; }

 private:
  Document& doc_;
  double bottom_limit_;
  double top_;
};

}  // namespace sarvelin::pdf
