#include "shell/window_placement.hpp"

#include <optional>
#include <string>
#include <system_error>

#include "core/log.hpp"
#include "platform/atomic_file.hpp"
#include "platform/file_bytes.hpp"

namespace sarvelin::shell {
namespace wg = window_geometry;
namespace {

// Moves and resizes come in bursts while the user drags; the file is written once they stop.
constexpr guint kSaveDelayMs = 400;
constexpr std::uintmax_t kLargestStoredForm = 4096;

struct Tracker {
  std::filesystem::path file;
  wg::Geometry current;
  std::string written;  // what the file holds, so that an unchanged geometry is not written again
  guint pending = 0;
};

std::optional<wg::Geometry> read_stored(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kLargestStoredForm) return std::nullopt;
  try {
    return wg::from_text(platform::read_file_bytes(file));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The work area of the monitor holding the middle of the stored window (or the one nearest it),
// else of the primary monitor.
wg::Rect work_area_for(const std::optional<wg::Geometry>& stored) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = nullptr;
  if (stored)
    monitor = gdk_display_get_monitor_at_point(display, stored->normal.x + stored->normal.width / 2,
                                               stored->normal.y + stored->normal.height / 2);
  if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return {};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

// The application's data folder is made once the window is up; until then nothing is written.
bool folder_ready(const Tracker& tracker) {
  std::error_code ec;
  return std::filesystem::is_directory(tracker.file.parent_path(), ec);
}

void save_now(Tracker& tracker) {
  const std::string text = wg::to_text(tracker.current);
  if (text == tracker.written || !folder_ready(tracker)) return;
  try {
    platform::write_file_atomically(tracker.file, text, 0600);
    tracker.written = text;
  } catch (const std::exception& e) {
    log::warn("shell::window", std::string("cannot remember the window's size: ") + e.what());
  }
}

void save_soon(Tracker& tracker) {
  if (tracker.pending != 0) return;
  tracker.pending = g_timeout_add(kSaveDelayMs, [](gpointer data) -> gboolean {
    auto& t = *static_cast<Tracker*>(data);
    if (!folder_ready(t)) return G_SOURCE_CONTINUE;
    t.pending = 0;
    save_now(t);
    return G_SOURCE_REMOVE;
  }, &tracker);
}

bool not_normal(GdkWindowState state) {
  return (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED |
                   GDK_WINDOW_STATE_TILED)) != 0;
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
  auto& tracker = *static_cast<Tracker*>(data);
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  // A maximised window's size is the monitor's; the normal rectangle is the one to restore.
  if (gdk_window == nullptr || not_normal(gdk_window_get_state(gdk_window))) return FALSE;
  int x = 0;
  int y = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  tracker.current.normal = {x, y, event->width, event->height};
  save_soon(tracker);
  return FALSE;
}

gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& tracker = *static_cast<Tracker*>(data);
  if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) == 0) return FALSE;
  tracker.current.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  save_soon(tracker);
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* tracker = static_cast<Tracker*>(data);
  if (tracker->pending != 0) {
    g_source_remove(tracker->pending);
    tracker->pending = 0;
    save_now(*tracker);
  }
  delete tracker;
}

}  // namespace

void place_and_remember(GtkWindow* window, const std::filesystem::path& file, const wg::SizeRules& rules) {
  const auto stored = read_stored(file);
  const wg::Geometry placed = wg::fit(work_area_for(stored), stored, rules);
  gtk_window_set_default_size(window, placed.normal.width, placed.normal.height);
  gtk_window_move(window, placed.normal.x, placed.normal.y);
  if (placed.maximized) gtk_window_maximize(window);

  auto* tracker = new Tracker{file, placed, stored ? wg::to_text(*stored) : std::string(), 0};
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), tracker);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), tracker);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), tracker);
}

}  // namespace sarvelin::shell
