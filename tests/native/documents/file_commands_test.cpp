// The document file commands: the path rule, copies into Downloads, saving,
// conversion of page-filled HTML, templates, and the opener and printer they
// start. The desktop opener and the printer cannot run here, so stand-ins on
// PATH record what they were given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <thread>

#include "documents/base64.hpp"
#include "documents/file_commands.hpp"
#include "documents_fixture.hpp"
#include "platform/child_process.hpp"

using namespace sarvelin;
namespace fs = std::filesystem;

namespace {

struct FileCommands : testing_support::ScratchHome {
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";

  FileCommands() {
    for (const char* tool : {"xdg-open", "lpr"}) {
      const fs::path script = root / "bin" / tool;
      write(script, std::string("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"") + (root / tool).string() + ".args\"\n");
      ::chmod(script.c_str(), 0755);
    }
    ::setenv("PATH", ((root / "bin").string() + ":" + old_path).c_str(), 1);
  }
  ~FileCommands() override { ::setenv("PATH", old_path.c_str(), 1); }

  using Body = Json (*)(const bridge::Args&, const app::AppEnv&);
  Json call(Body body, Json args) { return body(bridge::Args("cmd", std::move(args)), *env); }
  std::string error_of(Body body, Json args) {
    try {
      call(body, std::move(args));
    } catch (const bridge::CommandError& e) {
      return e.what();
    }
    return "";
  }
  // What a stand-in tool received: the argument count, then each argument.
  std::string received(const std::string& tool) {
    const fs::path file = root / (tool + ".args");
    for (int i = 0; i < 100 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return read(file);
  }
};

}  // namespace

TEST_F(FileCommands, PathsFromThePageMustExistAndLieInsideTheDataOrDownloadsFolder) {
  const fs::path pdf = data_dir / "documents" / "generated" / "s1" / "a.pdf";
  write(pdf, "%PDF");
  write(root / "home-file.pdf", "%PDF");
  write(root / "data-evil" / "x.pdf", "%PDF");
  fs::create_directories(data_dir / "documents");
  fs::create_symlink(root / "home-file.pdf", data_dir / "documents" / "link.pdf");

  const std::vector<std::pair<std::string, std::string>> cases = {
      {(data_dir / "documents" / "generated" / ".." / "generated" / "s1" / "a.pdf").string(),
       "Invalid file path: path traversal detected"},
      {(data_dir / "documents" / "x..pdf").string(), "Invalid file path: path traversal detected"},
      {(data_dir / "missing.pdf").string(), "Invalid file path: No such file or directory"},
      {(root / "home-file.pdf").string(), "File path is outside allowed directories"},
      {(root / "data-evil" / "x.pdf").string(), "File path is outside allowed directories"},
      {(data_dir / "documents" / "link.pdf").string(), "File path is outside allowed directories"},
  };
  for (auto body : {&documents::open_document, &documents::download_document, &documents::print_document,
                    &documents::delete_document_file})
    for (const auto& [path, expected] : cases) EXPECT_EQ(error_of(body, {{"filePath", path}}), expected) << path;
  EXPECT_TRUE(fs::exists(root / "home-file.pdf"));
}

TEST_F(FileCommands, OpensPrintsAndDeletesTheCanonicalPath) {
  const fs::path pdf = data_dir / "documents" / "generated" / "s1" / "a.pdf";
  write(pdf, "%PDF");
  EXPECT_EQ(call(documents::open_document, {{"filePath", pdf.string()}}), nullptr);
  EXPECT_EQ(received("xdg-open"), "1\n" + fs::canonical(pdf).string() + "\n");
  EXPECT_EQ(call(documents::print_document, {{"filePath", pdf.string()}}), nullptr);
  EXPECT_EQ(received("lpr"), "1\n" + fs::canonical(pdf).string() + "\n");
  EXPECT_EQ(call(documents::delete_document_file, {{"filePath", pdf.string()}}), nullptr);
  EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(FileCommands, DownloadCopiesIntoDownloadsAndNeverEmptiesAFileCopiedOntoItself) {
  const fs::path pdf = data_dir / "documents" / "generated" / "s1" / "Pop_Ana.pdf";
  write(pdf, "first");
  EXPECT_EQ(call(documents::download_document, {{"filePath", pdf.string()}}), (downloads / "Pop_Ana.pdf").string());
  write(pdf, "second");
  call(documents::download_document, {{"filePath", pdf.string()}});
  EXPECT_EQ(read(downloads / "Pop_Ana.pdf"), "second");

  EXPECT_EQ(call(documents::download_document, {{"filePath", (downloads / "Pop_Ana.pdf").string()}}),
            (downloads / "Pop_Ana.pdf").string());
  EXPECT_EQ(read(downloads / "Pop_Ana.pdf"), "second");
}

TEST_F(FileCommands, SavesPdfBytesIntoDownloadsAndOpensThem) {
  EXPECT_EQ(error_of(documents::save_and_open_pdf, {{"pdfBase64", "JVBERg=="}, {"filename", "a/b.pdf"}}),
            "Invalid filename");
  EXPECT_EQ(error_of(documents::save_and_open_pdf, {{"pdfBase64", "JVBERg=="}, {"filename", "a..pdf"}}),
            "Invalid filename");
  for (const char* bad : {"JVB!Rg==", "JVBERg", "JVBERg=x"})
    EXPECT_EQ(error_of(documents::save_and_open_pdf, {{"pdfBase64", bad}, {"filename", "r.pdf"}}).rfind(
                  "Failed to decode base64: ", 0),
              0u)
        << bad;
  EXPECT_EQ(call(documents::save_and_open_pdf, {{"pdfBase64", "JVBERg=="}, {"filename", "r.pdf"}}),
            (downloads / "r.pdf").string());
  EXPECT_EQ(read(downloads / "r.pdf"), "%PDF");
  EXPECT_EQ(received("xdg-open"), "1\n" + (downloads / "r.pdf").string() + "\n");
}

TEST_F(FileCommands, ConvertsPageFilledHtmlIntoDownloadsLandscapeOnlyForTheLogbook) {
  const std::string html = "<html><body><p>Chitanță &amp; plată</p></body></html>";
  EXPECT_EQ(error_of(documents::generate_pdf_from_html,
                     {{"htmlContent", html}, {"templateFilename", "x.html"}, {"outputFilename", "../x.pdf"}}),
            "Invalid output filename");
  for (const auto& [template_name, size] :
       {std::pair{"chitanta-plata.html", "595 x 842"}, std::pair{"caiet-cursant.html", "842 x 595"}}) {
    const std::string out = std::string(template_name) + ".pdf";
    EXPECT_EQ(call(documents::generate_pdf_from_html,
                   {{"htmlContent", html}, {"templateFilename", template_name}, {"outputFilename", out}}),
              (downloads / out).string());
    const auto info = platform::run_process({"pdfinfo", (downloads / out).string()});
    EXPECT_NE(info.stdout_text.find(size), std::string::npos) << template_name;
    const auto text = platform::run_process({"pdftotext", "-enc", "UTF-8", (downloads / out).string(), "-"});
    EXPECT_NE(text.stdout_text.find("Chitanță & plată"), std::string::npos);
  }
}

TEST_F(FileCommands, SavesAndListsTemplateFiles) {
  EXPECT_EQ(call(documents::list_template_files, Json::object()), Json::array());
  EXPECT_TRUE(fs::is_directory(data_dir / "documents" / "templates"));

  const std::string a = call(documents::save_template_file,
                             {{"templateType", "contract"}, {"fileName", "contract.pdf"}, {"fileData", "JVBERg=="}});
  EXPECT_TRUE(std::regex_match(a, std::regex("contract_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.pdf")))
      << a;
  EXPECT_EQ(read(data_dir / "documents" / "templates" / a), "%PDF");
  const std::string b =
      call(documents::save_template_file, {{"templateType", "cerere"}, {"fileName", "fara"}, {"fileData", ""}});
  EXPECT_EQ(b.substr(b.size() - 5), ".docx");
  for (const char* type : {"", "../x", "a/b", ".."})
    EXPECT_EQ(error_of(documents::save_template_file, {{"templateType", type}, {"fileName", "a.pdf"}, {"fileData", ""}})
                  .rfind("Failed to save template file: ", 0),
              0u)
        << type;
  auto listed = call(documents::list_template_files, Json::object()).get<std::vector<std::string>>();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{std::min(a, b), std::max(a, b)}));
}
