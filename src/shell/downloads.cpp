/*
 * Routes the downloads of a web context into one configured folder. save_downloads_to hooks the
 * context, each download that starts gets its own handlers, and the destination handler turns the
 * suggested name into a free path. The configured folder is a heap copy owned by the context, so
 * the raw pointer passed through the signals stays valid as long as the context lives.
 */
#include "shell/downloads.hpp"

#include "core/log.hpp"
#include "platform/atomic_file.hpp"
#include "platform/user_dirs.hpp"

namespace sarvelin::shell {
namespace fs = std::filesystem;
namespace {

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer data) {
  const auto* configured = static_cast<const fs::path*>(data);
  fs::path folder;
  try {
    folder = platform::ready_downloads_dir(*configured);
  } catch (const std::exception& e) {
    log::warn("shell::downloads", e.what());
    webkit_download_cancel(download);
    return TRUE;
  }
  // Only the last part of the suggested name: a page cannot aim outside the folder.
  std::string name = fs::path(suggested ? suggested : "").filename().string();
  // A name can reduce to nothing usable: "a/b/" has an empty last part and "x/.." ends in "..",
  // which would name a folder rather than a file.
  if (name.empty() || name == "." || name == "..") name = "descarcare";
  const fs::path target = free_file_name(folder, name);
  gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  if (uri == nullptr) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // The name was free when it was checked; should a file appear there since, the download fails
  // instead of replacing it.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer) {
  log::warn("shell::downloads", std::string("download failed: ") + (error ? error->message : "unknown"));
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

fs::path free_file_name(const fs::path& folder, const std::string& suggested) {
  fs::path candidate = folder / suggested;
  std::error_code ec;
  // exists follows links and reports false for a dangling one, so is_symlink is asked as well to
  // keep such a name from counting as free.
  for (int n = 1; fs::exists(candidate, ec) || fs::is_symlink(candidate, ec); ++n)
    candidate = folder / platform::numbered_name(suggested, n);
  return candidate;
}

void save_downloads_to(WebKitWebContext* context, fs::path downloads_dir) {
  auto* folder = new fs::path(std::move(downloads_dir));
  g_object_set_data_full(G_OBJECT(context), "sarvelin-downloads", folder,
                         [](gpointer p) { delete static_cast<fs::path*>(p); });
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), folder);
}

}  // namespace sarvelin::shell
