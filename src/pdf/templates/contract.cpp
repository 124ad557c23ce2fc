/*
 * Lays out a driving-course contract as a PDF from fixed positions in millimetres, measured up
 * from the page bottom. Two things move the text: `a`, lowered when there is a logo, from which
 * the header and parties are placed, and the document's offset, which grows downwards whenever a
 * value wraps. From Art. 2 on, each article's top is derived from the one before (`l2`, `h3`,
 * `h7`, `l7`, `h8`), so a changed distance shifts what comes after it. Before drawing an article,
 * its top and bottom go to `flow.keep`, which keeps the block together and may send it to a new
 * page.
 */
#include <algorithm>

#include "pdf/document.hpp"
#include "pdf/templates/form_text.hpp"
#include "pdf/templates/forms.hpp"
#include "pdf/utils/romanian_text.hpp"

namespace sarvelin::pdf::templates {
namespace {

constexpr double kContractContentBottom = 15;
// Turns pixels into millimetres as px * 25.4 / 300, so an image 600 px wide prints 50.8 mm wide.
// The logo's centring and the drawing calls must use the same value, or the logo sits off centre.
constexpr double kImageDpi = 300;

// Right edge for wrapped values. It is also where the beneficiary's signature line ends, so that
// party's name gets 190 - 140 = 50 mm.
constexpr double kContractRight = 190;

void heading(Document& doc, const std::string& text, double y) { doc.text(text, B, 11, 20, y); }
// Does not wrap or move anything, so it suits text of known length; use `value_point` where a
// record's value can make the line long.
void point(Document& doc, const std::string& text, double y) { doc.text(text, R, 9, 25, y); }
// A point holding a value: it wraps, and what follows moves down.
void value_point(Document& doc, const std::string& text, double y) {
  // The text is drawn first and the offset moved afterwards, so this point stays at `y` and only
  // later drawing shifts by the added lines.
  doc.move_down(doc.text_within(text, R, 9, 25, y, kContractRight, 4));
}

// Draws wrapped text from `y`, 5 mm apart; returns the last line's y.
double paragraph(Document& doc, const std::vector<std::string>& lines, double y) {
  double last = y;
  for (const auto& line : lines) {
    doc.text(line, R, 9, 25, y);
    last = y;
    y -= 5;
  }
  return last;
}

// Gives the y that `paragraph` will reach, before anything is drawn, because `flow.keep` needs the
// block's bottom first. The 5.0 must match the step in `paragraph`: three lines from 127 end at
// 127 - 10 = 117. Zero is handled apart since `count - 1` on an unsigned zero would wrap round to
// a huge number.
double last_line_y(double first, std::size_t count) { return count == 0 ? first : first - 5.0 * (count - 1); }

}  // namespace

PdfBytes generate_contract(const models::ContractData& data, const std::filesystem::path& image_root) {
  Document doc("Contract de Înscriere");
  const auto& school = data.school;
  const auto& student = data.student;
  Flow flow(doc, kContractContentBottom);

  // The logo stands centred above the school's name, its lower edge clear of
  // the name's capitals.
  double a = 270;
  // Without a loaded logo the header starts at 270; with one it starts 28 mm lower, and the logo's
  // lower edge is at 242 + 6 = 248. The positions down to Art. 2 are written relative to `a`, so
  // they follow this choice.
  if (auto logo = load_cached_image(school.logo_cached_path, image_root)) {
    a = 242;
    doc.image(*logo, (kPageWidthMm - logo->width * 25.4 / kImageDpi) / 2, a + 6, kImageDpi);
  }

  // Values wrap where they are too long for their line, and everything below
  // moves down with them.
  doc.move_down(doc.centred_within(school.name, B, 16, a, 6.5));
  doc.move_down(doc.centred_within(school_contact_line(school), R, 8, a - 7, 3.5));
  doc.move_down(doc.centred_within(school_registration_line(school), R, 8, a - 12, 3.5));
  doc.centred("CONTRACT DE PRESTĂRI SERVICII", B, 16, a - 24);
  doc.centred("pentru pregătirea în vederea obținerii permisului de conducere", R, 10, a - 31);
  // A missing enrollment number prints as underscores. One that is present but empty prints as
  // nothing, since `value_or` tests only for presence.
  doc.move_down(doc.centred_within(
      "Nr. " + data.enrollment_number.value_or("_______") + " din " + utils::format_date_ro(data.contract_date), R, 10,
      a - 41, 4.5));

  heading(doc, "Art. 1 - PĂRȚILE CONTRACTANTE", a - 53);
  doc.text("PRESTATOR:", B, 10, 20, a - 61);
  doc.move_down(doc.text_within(school.name, R, 10, 25, a - 67, kContractRight, 4.5));
  value_point(doc, "CUI: " + school.cui + ", Reg. Com.: " + school.reg_com, a - 72);
  value_point(doc, "Sediul: " + school.address, a - 77);
  value_point(doc, school_phone_email_line(school), a - 82);
  doc.text("BENEFICIAR:", B, 10, 20, a - 92);
  doc.move_down(doc.text_within(student.first_name + " " + student.last_name, R, 10, 25, a - 98, kContractRight, 4.5));
  value_point(doc, "CNP: " + student.cnp, a - 103);
  value_point(doc, identity_document_line(student), a - 108);
  value_point(doc,
              "Născut/ă la data de " + utils::format_date_ro(student.birth_date) + " în localitatea " + student.birth_place,
              a - 113);
  value_point(doc, "Domiciliu: " + student.address + ", " + student.city + ", județul " + student.county, a - 118);
  value_point(doc, "Tel: " + student.phone, a - 123);

  const auto art2 = utils::word_wrap(
      "Prestatorul se obligă să asigure beneficiarului pregătirea teoretică și practică în vederea obținerii "
      "permisului de conducere categoria " +
          data.category +
          ", în conformitate cu prevederile legale în vigoare și cu programele de pregătire aprobate.",
      90);
  // The category is part of the wrapped text, so the line count is known only now. Without a logo,
  // three lines start at 270 - 143 = 127 and end at 117, which puts Art. 3 at 104.
  const double l2 = last_line_y(a - 143, art2.size());
  flow.keep(a - 135, l2);
  heading(doc, "Art. 2 - OBIECTUL CONTRACTULUI", a - 135);
  paragraph(doc, art2, a - 143);

  const double h3 = l2 - 13;
  flow.keep(h3, h3 - 18);
  heading(doc, "Art. 3 - DURATA ȘI PROGRAMUL CURSULUI", h3);
  point(doc, "3.1. Pregătirea teoretică: " + std::to_string(data.theory_hours) + " ore", h3 - 8);
  point(doc, "3.2. Pregătirea practică: " + std::to_string(data.practical_hours) + " ore", h3 - 13);
  point(doc, "3.3. Programul cursurilor se desfășoară conform orarului stabilit de școală.", h3 - 18);

  // Art. 4 to 6 have a fixed number of points, so their places are plain distances from `h3`.
  // Extra lines from a wrapped value go into the offset and must not be added to these distances
  // as well.
  flow.keep(h3 - 28, h3 - 56);
  heading(doc, "Art. 4 - PREȚUL ȘI MODALITATEA DE PLATĂ", h3 - 28);
  point(doc, "4.1. Valoarea totală a serviciilor: " + shortest_number(data.total_price) + " RON", h3 - 36);
  point(doc, "      În litere: " + utils::number_to_words_ro(data.total_price), h3 - 41);
  // The one point in this article that can wrap, since the payment terms are free text; 4.3 and
  // 4.4 then move down through the offset.
  value_point(doc, "4.2. Modalitate de plată: " + data.payment_terms, h3 - 46);
  point(doc, "4.3. Prețul include cursurile teoretice, orele de pregătire practică și taxa de școlarizare.", h3 - 51);
  point(doc, "4.4. Prețul nu include taxele de examen, taxele medicale și taxa de eliberare a permisului.", h3 - 56);

  flow.keep(h3 - 66, h3 - 89);
  heading(doc, "Art. 5 - DREPTURILE ȘI OBLIGAȚIILE PRESTATORULUI", h3 - 66);
  point(doc, "5.1. Să organizeze și să desfășoare cursurile conform programei de școlarizare.", h3 - 74);
  point(doc, "5.2. Să asigure instructori autorizați și autovehicule corespunzătoare pregătirii practice.", h3 - 79);
  point(doc, "5.3. Să întocmească și să elibereze documentele necesare înscrierii la examen.", h3 - 84);
  point(doc, "5.4. Să păstreze confidențialitatea datelor personale ale beneficiarului.", h3 - 89);

  flow.keep(h3 - 102, h3 - 130);
  heading(doc, "Art. 6 - DREPTURILE ȘI OBLIGAȚIILE BENEFICIARULUI", h3 - 102);
  point(doc, "6.1. Să frecventeze cursurile teoretice și practice conform programului stabilit.", h3 - 110);
  point(doc, "6.2. Să achite integral contravaloarea serviciilor, conform art. 4.", h3 - 115);
  point(doc, "6.3. Să respecte regulamentul intern al școlii.", h3 - 120);
  point(doc, "6.4. Să depună documentele solicitate pentru dosarul de examen.", h3 - 125);
  point(doc, "6.5. Să anunțe școala în scris în cazul renunțării la curs.", h3 - 130);

  const double h7 = h3 - 143;
  const auto art7 = utils::word_wrap(
      "Prezentul contract poate fi reziliat prin acordul părților sau în cazul nerespectării obligațiilor "
      "contractuale de către una dintre părți. Beneficiarul care renunță la curs achită contravaloarea orelor "
      "efectuate până la data renunțării.",
      90);
  // The first line stands 8 mm under the heading, so three lines end at `h7` - 18 and Art. 8
  // starts at `h7` - 31.
  const double l7 = last_line_y(h7 - 8, art7.size());
  flow.keep(h7, l7);
  heading(doc, "Art. 7 - REZILIEREA CONTRACTULUI", h7);
  paragraph(doc, art7, h7 - 8);

  // The two parties' names stand side by side over their signature lines;
  // the longer one sets how far the lines move down.
  const double h8 = l7 - 13;
  // The school's name gets the 95 mm from x = 40 to 135, which leaves 5 mm before the student's
  // name at 140. Both are only measured here, because the height of the block must be known before
  // `flow.keep`.
  const auto school_name = doc.fit(school.name, R, 9, 135 - 40);
  const auto student_name = doc.fit(student.first_name + " " + student.last_name, R, 9, kContractRight - 140);
  const double names_extra = std::max(school_name.extra_mm(4), student_name.extra_mm(4));
  const double s = h8 - 59 - names_extra;
  // The bottom is `s` - 5 rather than `s`, because the stamp reaches that low and the captions
  // stand at `s` - 3.
  flow.keep(h8, s - 5);
  heading(doc, "Art. 8 - DISPOZIȚII FINALE", h8);
  point(doc, "Prezentul contract intră în vigoare la data semnării și este valabil până la finalizarea", h8 - 8);
  point(doc, "cursurilor sau până la rezilierea sa în condițiile art. 7.", h8 - 13);
  doc.text("Încheiat astăzi, " + utils::format_date_ro(data.contract_date), R, 9, 20, h8 - 25);
  doc.text("PRESTATOR", B, 10, 40, h8 - 40);
  doc.text("BENEFICIAR", B, 10, 140, h8 - 40);
  // The names are drawn without `move_down`: they share a height, and their extra lines are
  // already counted in `s`. Moving the offset too would count them twice.
  doc.draw_lines(school_name, R, 40, h8 - 47, 4);
  doc.draw_lines(student_name, R, 140, h8 - 47, 4);
  // An image that does not load is left out and the contract is still produced, with the space
  // over the line free.
  if (auto signature = load_cached_image(school.director_signature_cached_path, image_root))
    doc.image(*signature, 40, s + 2, kImageDpi);
  if (auto stamp = load_cached_image(school.stamp_cached_path, image_root)) doc.image(*stamp, 75, s - 5, kImageDpi);
  doc.line(40, s, 90, s);
  doc.line(140, s, 190, s);
  doc.text("(semnătură și ștampilă)", R, 8, 40, s - 3);
  doc.text("(semnătură)", R, 8, 140, s - 3);
  return doc.save();
}

}  // namespace sarvelin::pdf::templates
