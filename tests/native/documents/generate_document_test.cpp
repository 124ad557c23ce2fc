// generate_document_pdf end to end through the real converter: text read back
// from the PDF, escaping, page size and true scale, refusals and clean-up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "documents/base64.hpp"
#include "documents/generate_document.hpp"
#include "documents_fixture.hpp"
#include "platform/child_process.hpp"

using namespace sarvelin;
namespace fs = std::filesystem;

namespace {

constexpr const char* kTextTemplate = R"(<!DOCTYPE html><html lang="ro"><head><meta charset="utf-8">
<style>body{font-family:"Liberation Sans",Arial;margin:0} p{margin:10mm}</style></head><body>
<p>Nume: {{student.full_name}} / {student.full_name}</p>
<p>Scoala: {school.name}</p><p>Email: {{student.email}}</p>
<div>{{school.director_signature_img}}</div><div>{{school.logo_img}}</div></body></html>)";

// A 100 mm x 50 mm black box, 20 mm from the left and 30 mm from the top.
constexpr const char* kBoxTemplate = R"(<!DOCTYPE html><html><head><meta charset="utf-8">
<style>body{margin:0} .box{position:absolute;left:20mm;top:30mm;width:100mm;height:50mm;background:#000}</style>
</head><body><div class="box"></div></body></html>)";

std::optional<std::string> test_templates(std::string_view name) {
  if (name == "contract-scolarizare.html") return kTextTemplate;
  if (name == "caiet-cursant.html" || name == "fise-scolarizare.html") return kBoxTemplate;
  return std::nullopt;
}

std::string run(const std::vector<std::string>& argv) {
  auto r = platform::run_process(argv, std::chrono::seconds(60));
  EXPECT_EQ(r.exit_code, 0) << argv[0] << ": " << r.stderr_text;
  return r.stdout_text;
}

struct Box {
  double left, top, width, height, page_width, page_height;  // millimetres
};

// Renders page 1 at 10 pixels per millimetre and finds the dark pixels.
Box measure_box(const fs::path& pdf, const fs::path& scratch) {
  run({"pdftoppm", "-r", "254", "-gray", "-f", "1", "-l", "1", "-singlefile", pdf.string(), (scratch / "page").string()});
  std::ifstream in(scratch / "page.pgm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h);
  in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  int x0 = w, x1 = -1, y0 = h, y1 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[static_cast<std::size_t>(y) * w + x] < 128) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  return {x0 / 10.0, y0 / 10.0, (x1 - x0 + 1) / 10.0, (y1 - y0 + 1) / 10.0, w / 10.0, h / 10.0};
}

// Entries a conversion left behind (the converter's own runtime folder aside).
std::vector<std::string> leftovers(const fs::path& dir, const std::string& prefix = "") {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(prefix, 0) == 0) names.push_back(e.path().filename().string());
  return names;
}

struct GenerateDocument : testing_support::ScratchHome {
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
  const fs::path pdf = generate(request_json("/templates/contract-scolarizare.html"));
  EXPECT_EQ(pdf, data_dir / "documents" / "generated" / "stu-1" / "doc.pdf");
  const std::string text = run({"pdftotext", "-enc", "UTF-8", pdf.string(), "-"});
  EXPECT_NE(text.find("Nume: O'Brien <&> Ana \"Mia\" / O'Brien <&> Ana \"Mia\""), std::string::npos) << text;
  EXPECT_NE(text.find("Scoala: Școala Ăâîșț"), std::string::npos) << text;
  EXPECT_NE(text.find("Email: {{student.email}}"), std::string::npos) << text;
  EXPECT_EQ(run({"pdfinfo", pdf.string()}).find("595 x 842 pts (A4)") != std::string::npos, true);
  EXPECT_EQ(leftovers(tmp, "sarvelin_temp_"), std::vector<std::string>{});
}

TEST_F(GenerateDocument, PrintsMillimetresAtTrueSizeInBothOrientations) {
  for (const auto& [name, landscape] : {std::pair{"fise-scolarizare.html", false}, {"caiet-cursant.html", true}}) {
    const fs::path pdf = generate(request_json(name, std::string(name) + ".pdf"));
    const Box b = measure_box(pdf, root);
    EXPECT_NEAR(b.page_width, landscape ? 297.0 : 210.0, 0.5) << name;
    EXPECT_NEAR(b.page_height, landscape ? 210.0 : 297.0, 0.5) << name;
    EXPECT_NEAR(b.left, 20.0, 0.5) << name;
    EXPECT_NEAR(b.top, 30.0, 0.5) << name;
    EXPECT_NEAR(b.width, 100.0, 0.6) << name;
    EXPECT_NEAR(b.height, 50.0, 0.6) << name;
  }
}

TEST_F(GenerateDocument, RefusesUnknownTemplatesAndOutputPathsOutsideTheStudentsFolder) {
  fs::create_directories(root / "elsewhere");
  fs::create_directories(data_dir / "documents" / "generated" / "stu-1");
  fs::create_directory_symlink(root / "elsewhere", data_dir / "documents" / "generated" / "stu-1" / "link");
  Json bad_id = request_json("contract-scolarizare.html");
  bad_id["student"]["id"] = "..";
  Json nested_id = request_json("contract-scolarizare.html");
  nested_id["student"]["id"] = "a/b";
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

  const fs::path nested = generate(request_json("contract-scolarizare.html", "sub/dir/doc.pdf"));
  EXPECT_EQ(nested, data_dir / "documents" / "generated" / "stu-1" / "sub" / "dir" / "doc.pdf");
  EXPECT_TRUE(fs::exists(nested));
}

TEST_F(GenerateDocument, InlinesOnlyCachedImagesFromTheImageCache) {
  const std::string png = "\x89PNG\r\n\x1a\nfake";
  write(data_dir / "image_cache" / "sch" / "director_signature.png", png);
  write(root / "secret.txt", "not an image of ours");
  Json j = request_json("contract-scolarizare.html");
  j["school"]["director_signature_cached_path"] = (data_dir / "image_cache" / "sch" / "director_signature.png").string();
  j["school"]["logo_cached_path"] = (root / "secret.txt").string();
  std::string html = documents::fill_document(request(j), *env, test_templates);
  EXPECT_NE(html.find("<img src=\"data:image/png;base64," + documents::encode_base64(png) +
                      "\" style=\"display:block; max-height:120px;\" />"),
            std::string::npos);
  EXPECT_EQ(html.find(documents::encode_base64("not an image of ours")), std::string::npos);
  EXPECT_NE(html.find("<div></div>"), std::string::npos);  // no logo, no trace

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
  const fs::path old_cwd = fs::current_path();
  fs::current_path(root);

  ::chmod(converter.c_str(), 0775);  // group may write: not ours to run
  EXPECT_EQ(error_of(request_json("contract-scolarizare.html")), "");

  ::chmod(converter.c_str(), 0755);
  EXPECT_EQ(error_of(request_json("contract-scolarizare.html", "b.pdf")),
            "wkhtmltopdf failed with exit code Some(1).\nStderr: err-text\n\nStdout: out-text\n");
  fs::current_path(old_cwd);
  EXPECT_EQ(leftovers(tmp, "sarvelin_temp_"), std::vector<std::string>{});
}
