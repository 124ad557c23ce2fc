// generate_document_pdf end to end through the real converter: text read back
// from the PDF, escaping, page size and true scale, refusals and clean-up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/base64.hpp"
#include "documents/generate_document.hpp"
#include "documents/text_utils.hpp"
#include "documents_fixture.hpp"
#include "platform/child_process.hpp"

using namespace sarvelin;
namespace fs = std::filesystem;

namespace {

// Placeholders appear here in both the double-brace and the single-brace form, and both must be
// filled. The request built below has no student email, so that placeholder is the unknown one
// that has to stay readable. Each image has a div of its own, so a test can tell an empty result
// from a drawn one.
constexpr const char* kTextTemplate = R"(<!DOCTYPE html><html lang="ro"><head><meta charset="utf-8">
<style>body{font-family:"Liberation Sans",Arial;margin:0} p{margin:10mm}</style></head><body>
<p>Nume: {{student.full_name}} / {student.full_name}</p>
<p>Scoala: {school.name}</p><p>Email: {{student.email}}</p>
<div>{{school.director_signature_img}}</div><div>{{school.logo_img}}</div></body></html>)";

// A 100 mm x 50 mm black box, 20 mm from the left and 30 mm from the top.
constexpr const char* kBoxTemplate = R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<style>body{margin:0} .box{position:absolute;left:20mm;top:30mm;width:100mm;height:50mm;background:#000}</style>
</head><body><div class="box"></div></body></html>)";

// Passed to the generator as its template lookup, so the tests control the HTML. Names are
// compared exactly: "Caiet-Cursant.html" or a name with a folder in front gives nullopt.
std::optional<std::string> test_templates(std::string_view name) {
  if (name == "contract-scolarizare.html") return kTextTemplate;
  if (name == "caiet-cursant.html" || name == "fise-scolarizare.html") return kBoxTemplate;
  return std::nullopt;
}

// A non-zero exit is recorded with EXPECT, not ASSERT, because a function that returns a value
// cannot use ASSERT. The caller still gets whatever was printed, and its own checks go on.
std::string run(const std::vector<std::string>& argv) {
  auto r = platform::run_process(argv, std::chrono::seconds(60));
  EXPECT_EQ(r.exit_code, 0) << argv[0] << ": " << r.stderr_text;
  return r.stdout_text;
}

// Values are whole pixels divided by ten, so they come in steps of 0.1 mm.
struct Box {
  double left, top, width, height, page_width, page_height;  // millimetres
};

// Renders page 1 at 10 pixels per millimetre and finds the dark pixels.
Box measure_box(const fs::path& pdf, const fs::path& scratch) {
  // 254 dots per inch over 25.4 mm per inch gives exactly 10 pixels per millimetre. With
  // -singlefile the output has no page number in its name, which is why page.pgm can be opened
  // below.
  run({"pdftoppm", "-r", "254", "-gray", "-f", "1", "-l", "1", "-singlefile", pdf.string(), (scratch / "page").string()});
  std::ifstream in(scratch / "page.pgm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  // One whitespace byte separates the header from the pixels. If it stayed in the stream, the
  // whole image would be read shifted by one pixel.
  in.get();
  // One byte per pixel: a portrait A4 page is about 2100 x 2970, some 6.2 million bytes. The cast
  // comes first so that the product is computed as size_t, not int.
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h);
  in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  // The bounds start inverted, so the first dark pixel sets all four. A page with no dark pixel
  // keeps them and yields a negative width, for example -210.0 when w is 2100, which fails the
  // size checks.
  int x0 = w, x1 = -1, y0 = h, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[static_cast<std::size_t>(y) * w + x] < 128) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  // Both edge pixels belong to the box, hence the + 1: dark columns 200 to 1199 are 1000 pixels,
  // giving left 20.0 and width 100.0.
  return {x0 / 10.0, y0 / 10.0, (x1 - x0 + 1) / 10.0, (y1 - y0 + 1) / 10.0, w / 10.0, h / 10.0};
}

// Entries a conversion left behind (the converter's own runtime folder aside).
std::vector<std::string> leftovers(const fs::path& dir, const std::string& prefix = "") {
  // rfind(prefix, 0) looks at position 0 alone, so it is a starts-with test, and the empty default
  // prefix matches every entry. Directory order is unspecified, so compare the result with an
  // empty list or sort it first.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) names.push_back(e.path().filename().string());
  return names;
}

struct GenerateDocument : testing_support::ScratchHome {
  // The names hold the five characters that HTML escapes: both quotes, the ampersand and the angle
  // brackets. The school name holds Romanian letters to exercise UTF-8. Tests take this valid
  // request and change one field, so a refusal can be traced to that field.
  Json request_json(const std::string& template_path, const std::string& output = "doc.pdf") {
    return {{"templatePath", template_path},
            {"outputPath", output},
            {"student", {{"id", "stu-1"}, {"first_name", "Ana \"Mia\""}, {"last_name", "O'Brien <&>"}}},
            {"school",
             {{"name", "Școala Ăâîșț"}, {"address", "A"}, {"city", "C"}, {"county", "J"}, {"phone", "P"},
              {"email", "E"}}},
            {"fieldMappings", Json::object()}};
  }
  documents::GenerateDocumentRequest request(const Json& j) {
    return json_reader::read<documents::GenerateDocumentRequest>(j);
  }
  fs::path generate(const Json& j) { return documents::generate_document(request(j), *env, test_templates); }
  // An empty string means the conversion succeeded. CommandError is the one exception turned into
  // text; others escape and fail the test.
  std::string error_of(const Json& j) {
    try {
      generate(j);
    } catch (const bridge::CommandError& e) {
      return e.what();
    }
    return "";
  }
};

}  // namespace

TEST_F(GenerateDocument, PrintsTheFilledTextEscapedOnceWithUnknownPlaceholdersLeftVisible) {
  // The lookup knows bare names only, so this passes only if the folder part is dropped before the
  // template is looked up.
  const fs::path pdf = generate(request_json("/templates/contract-scolarizare.html"));
  EXPECT_EQ(pdf, data_dir / "documents" / "generated" / "stu-1" / "doc.pdf");
  // The final "-" sends the text to standard output. Text read from the PDF is what a reader sees,
  // so a value escaped twice would show up as "&amp;lt;" turned into a visible "&lt;".
  const std::string text = run({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
  EXPECT_NE(text.find("Nume: O'Brien <&> Ana \"Mia\" / O'Brien <&> Ana \"Mia\""), std::string::npos) << text;
  EXPECT_NE(text.find("Scoala: Școala Ăâîșț"), std::string::npos) << text;
  EXPECT_NE(text.find("Email: {{student.email}}"), std::string::npos) << text;
  // A4 is 210 x 297 mm; at 72 points per 25.4 mm that rounds to 595 x 842.
  EXPECT_EQ(run({"pdfinfo", pdf.string()}).find("595 x 842 pts (A4)") != std::string::npos, true);
  EXPECT_EQ(leftovers(tmp, "sarvelin_temp_"), std::vector<std::string>{});
}

TEST_F(GenerateDocument, PrintsMillimetresAtTrueSizeInBothOrientations) {
  // Both names return the same HTML, so the orientation can come only from the template name. The
  // first pair fixes the element type as const char* and bool, which is why name is wrapped in
  // std::string below.
  for (const auto& [name, landscape] : {std::pair{"fise-scolarizare.html", false}, {"caiet-cursant.html", true}}) {
    const fs::path pdf = generate(request_json(name, std::string(name) + ".pdf"));
    const Box b = measure_box(pdf, root);
    EXPECT_NEAR(b.page_width, landscape ? 297.0 : 210.0, 0.5) << name;
    EXPECT_NEAR(b.page_height, landscape ? 210.0 : 297.0, 0.5) << name;
    EXPECT_NEAR(b.left, 20.0, 0.5) << name;
    EXPECT_NEAR(b.top, 30.0, 0.5) << name;
    // The width is the sensitive check on scale: a page shrunk by one percent would measure 99.0
    // mm, outside the 0.6 mm allowed.
    EXPECT_NEAR(b.width, 100.0, 0.6) << name;
    EXPECT_NEAR(b.height, 50.0, 0.6) << name;
  }
}

TEST_F(GenerateDocument, RefusesUnknownTemplatesAndOutputPathsOutsideTheStudentsFolder) {
  fs::create_directories(root / "elsewhere");
  fs::create_directories(data_dir / "documents" / "generated" / "stu-1");
  fs::create_directory_symlink(root / "elsewhere", data_dir / "documents" / "generated" / "stu-1" / "link");
  Json bad_id = request_json("contract-scolarizare.html");
  // Used as a folder name, ".." would climb from the generated folder to its parent, and "a/b"
  // below would add a level. An id must be a single plain folder name.
  bad_id["student"]["id"] = "..";
  Json nested_id = request_json("contract-scolarizare.html");
  nested_id["student"]["id"] = "a/b";
  // Two kinds of refusal are told apart. Those visible in the text give "Invalid output path",
  // even "doc..pdf", where the dots climb nowhere. An absolute path matters because joining it to
  // a folder with fs::path discards the folder. "link/x.pdf" looks harmless as text and is caught
  // only once the link is resolved.
  const std::vector<std::pair<Json, std::string>> cases = {
      {request_json("/templates/Caiet-Cursant.html"), "Unknown template: Caiet-Cursant.html"},
      {request_json("/templates/chitanta-plata.html"), "Unknown template: chitanta-plata.html"},
      {request_json("contract-scolarizare.html", "../x.pdf"), "Invalid output path"},
      {request_json("contract-scolarizare.html", "doc..pdf"), "Invalid output path"},
      {request_json("contract-scolarizare.html", (root / "abs.pdf").string()), "Invalid output path"},
      {bad_id, "Invalid output path"},
      {nested_id, "Invalid output path"},
      {request_json("contract-scolarizare.html", "link/x.pdf"), "Path traversal detected"},
  };
  for (const auto& [j, expected] : cases) EXPECT_EQ(error_of(j), expected) << j.dump();
  EXPECT_TRUE(leftovers(root / "elsewhere").empty());

  // Neither sub nor dir exists yet, so missing folders inside the student's folder must be created
  // on the way.
  const fs::path nested = generate(request_json("contract-scolarizare.html", "sub/dir/doc.pdf"));
  EXPECT_EQ(nested, data_dir / "documents" / "generated" / "stu-1" / "sub" / "dir" / "doc.pdf");
  EXPECT_TRUE(fs::exists(nested));
}

TEST_F(GenerateDocument, InlinesOnlyCachedImagesFromTheImageCache) {
  // Only the eight-byte PNG signature is genuine; the rest is filler, so the image must be
  // embedded byte for byte without being decoded.
  const std::string png = "\x89PNG\r\n\x1a\nfake";
  write(data_dir / "image_cache" / "sch" / "director_signature.png", png);
  write(root / "secret.txt", "not an image of ours");
  Json j = request_json("contract-scolarizare.html");
  j["school"]["director_signature_cached_path"] = (data_dir / "image_cache" / "sch" / "director_signature.png").string();
  // This file exists and can be read, so its absence from the HTML comes from a refusal and not
  // from a failed read.
  j["school"]["logo_cached_path"] = (root / "secret.txt").string();
  // The filled HTML is checked as a string here, because the embedded data could not be recognised
  // in text read back from a PDF.
  std::string html = documents::fill_document(request(j), *env, test_templates);
  EXPECT_NE(html.find("<img src=\"data:image/png;base64," + encode_base64(png) +
                      "\" style=\"display:block; max-height:120px;\" />"),
            std::string::npos);
  EXPECT_EQ(html.find(encode_base64("not an image of ours")), std::string::npos);
  EXPECT_NE(html.find("<div></div>"), std::string::npos);  // no logo, no trace

  // With the cached file gone, the signature becomes a ruled blank line instead of an error or an
  // empty div. A logo that cannot be used leaves nothing at all.
  fs::remove(data_dir / "image_cache" / "sch" / "director_signature.png");
  html = documents::fill_document(request(j), *env, test_templates);
  EXPECT_NE(html.find("<div><span style=\"display:inline-block; width:180px; border-bottom:1px solid #000; "
                      "margin-top:10px;\">&nbsp;</span></div>"),
            std::string::npos);
  EXPECT_NE(html.find("O&#39;Brien &lt;&amp;&gt; Ana &quot;Mia&quot;"), std::string::npos);
}

// The working-folder converter takes precedence only when it is the user's own
// and nobody else may write it; its failure carries its whole output.
TEST_F(GenerateDocument, RunsTheWorkingFolderConverterOnlyWhenTrusted) {
  const fs::path converter = root / "wkhtmltopdf-x86_64-unknown-linux-gnu";
  write(converter, "#!/bin/sh\necho out-text\necho err-text >&2\nexit 1\n");
  // The working folder belongs to the whole process, so it must be put back or later tests in the
  // same run would start from this scratch folder.
  const fs::path old_cwd = fs::current_path();
  fs::current_path(root);

  ::chmod(converter.c_str(), 0775);  // group may write: not ours to run
  // The script always exits with 1, so an empty error proves that some other converter did the
  // work.
  EXPECT_EQ(error_of(request_json("contract-scolarizare.html")), "");

  ::chmod(converter.c_str(), 0755);
  // Each echo ends its line, so the captured text brings its own newline; that accounts for the
  // blank line before "Stdout".
  EXPECT_EQ(error_of(request_json("contract-scolarizare.html", "b.pdf")),
            "wkhtmltopdf failed with exit code Some(1).\nStderr: err-text\n\nStdout: out-text\n");
  fs::current_path(old_cwd);
  EXPECT_EQ(leftovers(tmp, "sarvelin_temp_"), std::vector<std::string>{});
}

// The exact command line: scripts off, local files readable only in the
// conversion's own page folder; the temporary HTML private to the user while
// the converter reads it; the converter's caches kept in the conversion's
// folder; the PDF put in place only after the converter succeeded.
TEST_F(GenerateDocument, PassesTheFixedCommandLineAndAPrivateTemporaryFile) {
  const fs::path converter = root / "wkhtmltopdf-x86_64-unknown-linux-gnu";
  // Kept outside the conversion's own folder, which is gone by the time the test reads the record.
  const fs::path seen = root / "seen.txt";
  // The last argument is the PDF and the one before it the HTML. With 24 arguments n is 23, and
  // eval with braces is needed because a plain $23 means $2 followed by a 3. The script records
  // two modes, the arguments and five variables, one per line, and the doubled percent sign
  // reaches the shell's printf, which writes "%PDF".
  write(converter, "#!/bin/sh\nn=$(($# - 1)); eval html=\\${$n}; eval pdf=\\${$#}\n"
                   "{ stat -c %a \"$html\" \"$(dirname \"$html\")\"; for a; do echo \"$a\"; done;\n"
                   "  echo \"$XDG_CACHE_HOME\"; echo \"$XDG_CONFIG_HOME\"; echo \"$XDG_DATA_HOME\"; echo \"$XDG_RUNTIME_DIR\";\n"
                   "  echo \"$GST_REGISTRY\"; } > \"" +
                       seen.string() + "\"\nprintf '%%PDF' > \"$pdf\"\n");
  ::chmod(converter.c_str(), 0755);
  const fs::path old_cwd = fs::current_path();
  fs::current_path(root);
  const fs::path pdf = generate(request_json("caiet-cursant.html"));
  fs::current_path(old_cwd);

  std::istringstream lines(read(seen));
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  // Two modes, 24 arguments (22 option words, the HTML and the PDF) and five variables. ASSERT
  // stops here on a mismatch, since the fixed indexes below would otherwise read the wrong entry
  // or run past the end.
  ASSERT_EQ(got.size(), 2u + 24u + 5u);
  EXPECT_EQ(got[0], "600");
  EXPECT_EQ(got[1], "700");
  const fs::path html(got[24]);
  const fs::path page_folder = html.parent_path();
  const fs::path conversion = page_folder.parent_path();
  // The converter is given paths with links already resolved, so the scratch folder has to be made
  // canonical before comparing.
  EXPECT_EQ(conversion.parent_path(), fs::canonical(tmp));
  EXPECT_EQ(conversion.filename().string().rfind("sarvelin_temp_", 0), 0u);
  // Compared in order and in full, so adding, dropping or moving an option in the generator means
  // changing this list and the counts above. Landscape follows from the caiet-cursant template.
  const std::vector<std::string> options = {
      "--page-size", "A4", "--orientation", "Landscape", "--margin-top", "0mm", "--margin-bottom", "0mm",
      "--margin-left", "0mm", "--margin-right", "0mm", "--encoding", "UTF-8", "--disable-javascript",
      "--disable-local-file-access", "--allow", page_folder.string(),
      "--disable-smart-shrinking", "--print-media-type", "--no-outline", "--background"};
  EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.begin() + 24), options);
  EXPECT_EQ(html.filename().string().rfind("sarvelin_temp_", 0), 0u);
  EXPECT_EQ(html.extension(), ".html");
  const fs::path converter_pdf(got[25]);
  // The PDF is written beside the page folder, not in it, so it stays out of the one folder named
  // by --allow.
  EXPECT_EQ(converter_pdf.parent_path(), conversion);
  // The five cache and configuration variables. The added slash stops a sibling folder whose name
  // merely begins the same from matching. A cache at page/x would become "page/x" once made
  // relative and fail, which keeps caches away from what the page may read.
  for (std::size_t i = 26; i < got.size(); ++i) {
    EXPECT_EQ(got[i].rfind(conversion.string() + "/", 0), 0u) << got[i];
    EXPECT_FALSE(fs::path(got[i]).lexically_relative(conversion).string().starts_with("page")) << got[i];
  }
  EXPECT_EQ(read(pdf), "%PDF");
  EXPECT_FALSE(fs::exists(conversion));
}

// A failed conversion leaves the earlier file of that name as it was.
TEST_F(GenerateDocument, AFailedConversionLeavesTheEarlierFileWhole) {
  write(data_dir / "documents" / "generated" / "stu-1" / "doc.pdf", "earlier");
  const fs::path converter = root / "wkhtmltopdf-x86_64-unknown-linux-gnu";
  // The script leaves a partly written PDF before failing, the case in which writing straight to
  // the final name would have destroyed the earlier file.
  write(converter, "#!/bin/sh\neval pdf=\\${$#}\nprintf 'half' > \"$pdf\"\nexit 2\n");
  ::chmod(converter.c_str(), 0755);
  const fs::path old_cwd = fs::current_path();
  fs::current_path(root);
  const std::string error = error_of(request_json("contract-scolarizare.html"));
  fs::current_path(old_cwd);
  EXPECT_EQ(error.rfind("wkhtmltopdf failed with exit code Some(2).", 0), 0u) << error;
  EXPECT_EQ(read(data_dir / "documents" / "generated" / "stu-1" / "doc.pdf"), "earlier");
  EXPECT_EQ(leftovers(tmp, "sarvelin_temp_"), std::vector<std::string>{});
}

// Links planted anywhere on the way (the generated folder, the student's
// folder, a folder or the file inside it) are resolved before anything is
// created: a path that would leave is refused and nothing appears where the
// link points.
TEST_F(GenerateDocument, CreatesNothingOutsideBeforeRefusingAPathThatLeavesThroughALink) {
  const fs::path elsewhere = root / "elsewhere";
  const fs::path generated = data_dir / "documents" / "generated";
  fs::create_directories(elsewhere);
  fs::create_directories(generated / "stu-1");
  write(root / "outside.pdf", "outside");
  fs::create_directory_symlink(elsewhere, generated / "stu-1" / "link");
  // A relative link is resolved from the folder that holds it: four steps up from stu-1 pass
  // generated, documents and the data folder, so this relies on the data folder lying directly
  // under root.
  fs::create_directory_symlink("../../../../elsewhere", generated / "stu-1" / "rel-link");
  fs::create_directory_symlink(elsewhere, generated / "stu-out");
  fs::create_symlink(root / "outside.pdf", generated / "stu-1" / "file-link.pdf");
  fs::create_directory_symlink(generated / "stu-1", generated / "stu-alias");  // stays inside: allowed
  auto with_id = [&](const std::string& id, const std::string& output) {
    Json j = request_json("contract-scolarizare.html", output);
    j["student"]["id"] = id;
    return j;
  };
  // This message belongs to a student's folder that itself leads out; a link further down, inside
  // a proper student's folder, gives "Path traversal detected" instead.
  const std::string outside_data = "Failed to create student documents directory: the path leads outside its allowed folder";
  // The "new" and "deeper" folders do not exist, so code that created folders first and checked
  // afterwards would leave them in elsewhere, where the emptiness check finds them.
  const std::vector<std::pair<Json, std::string>> cases = {
      {with_id("stu-1", "link/new/deeper/x.pdf"), "Path traversal detected"},
      {with_id("stu-1", "rel-link/new/x.pdf"), "Path traversal detected"},
      {with_id("stu-1", "link/x.pdf"), "Path traversal detected"},
      {with_id("stu-1", "file-link.pdf"), "Path traversal detected"},
      {with_id("stu-out", "x.pdf"), outside_data},
      {with_id("stu-out", "new/x.pdf"), outside_data},
  };
  for (const auto& [j, expected] : cases) EXPECT_EQ(error_of(j), expected) << j.dump();
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(read(root / "outside.pdf"), "outside");

  // The generated folder itself linked out of the data folder.
  fs::rename(generated, data_dir / "documents" / "generated-real");
  fs::create_directory_symlink(elsewhere, generated);
  EXPECT_EQ(error_of(with_id("stu-9", "sub/x.pdf")), outside_data);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  // fs::remove deletes the link and not the folder it points to, which frees the name for the real
  // folder to return.
  fs::remove(generated);
  fs::rename(data_dir / "documents" / "generated-real", generated);

  // The answer keeps the alias as it was asked for, while the file itself lands in stu-1.
  const fs::path via_alias = generate(with_id("stu-alias", "a/b.pdf"));
  EXPECT_EQ(via_alias, generated / "stu-alias" / "a" / "b.pdf");
  EXPECT_TRUE(fs::is_regular_file(generated / "stu-1" / "a" / "b.pdf"));
}

// Output paths and ids that name no file, or that the system would cut at a
// NUL, are refused before anything is created.
TEST_F(GenerateDocument, RefusesOutputPathsThatNameNoFile) {
  auto with = [&](const std::string& id, const std::string& output) {
    Json j = request_json("contract-scolarizare.html", output);
    j["student"]["id"] = id;
    return j;
  };
  // The explicit lengths keep the NUL in the string; built from the bare literal, "a\0b.pdf" would
  // shrink to "a". An empty id or "." would put the file straight into the folder shared by all
  // students.
  for (const auto& j : {with("stu-1", ""), with("stu-1", "."), with("stu-1", "sub/"), with("stu-1", "sub/."),
                        with("stu-1", std::string("a\0b.pdf", 7)), with(std::string("st\0u", 5), "x.pdf"),
                        with("", "x.pdf"), with(".", "x.pdf")})
    EXPECT_EQ(error_of(j), "Invalid output path") << j.dump();
  EXPECT_FALSE(fs::exists(data_dir / "documents" / "generated"));
}

TEST(BundledTemplates, CarriesNineDocumentsAndNotTheReceipt) {
  for (const char* name : {"acord-prelucrare-date.html", "cerere-inscriere.html", "contract-scolarizare.html",
                           "contract-ore-suplimentare.html", "cerere-sef-serviciu.html", "fise-scolarizare.html",
                           "caiet-cursant.html", "formular-cazier.html", "fisa-penalizare-examen.html"})
    EXPECT_NE(documents::get_bundled_template(name).find("{{student."), std::string::npos) << name;
  // This lookup takes bare names and strips nothing: the last entry is refused although the name
  // after its folder is a bundled one. The error repeats the name exactly as given.
  for (const char* name : {"chitanta-plata.html", "Caiet-Cursant.html", "index.html", "../templates/caiet-cursant.html"}) {
    try {
      documents::get_bundled_template(name);
      ADD_FAILURE() << name;
    } catch (const bridge::CommandError& e) {
      EXPECT_EQ(e.what(), "Unknown template: " + std::string(name));
    }
  }
}

// A name whose temporary companion would pass the file system's 255 bytes is
// shortened, keeping the student's names' start, the kind, the date and the
// random part; the answer names the file as written.
TEST_F(GenerateDocument, ShortensAnOutputNameTooLongForItsTemporaryCompanion) {
  const std::string end = "_Contract_Scolarizare_20260305_1a2b3c4d";
  // 100 + 1 + 100 + 39 + 4 makes 244 bytes, so the name alone would fit within 255 and only the
  // longer temporary name forces the cut.
  const std::string long_name = std::string(100, 'D') + "_" + std::string(100, 'M') + end + ".pdf";
  const fs::path written = generate(request_json("contract-scolarizare.html", long_name));
  EXPECT_EQ(written.filename().string(), documents::fit_file_name(long_name));
  EXPECT_LE(written.filename().string().size(), documents::kLongestOutputName);
  // With all the D's and the whole ending required to survive, the cut must fall in the part
  // between them.
  EXPECT_EQ(written.filename().string().substr(0, 100), std::string(100, 'D'));
  EXPECT_NE(written.filename().string().find(end + ".pdf"), std::string::npos);
  EXPECT_TRUE(fs::exists(written));
}
