#include "shell/start_placeholder.hpp"

namespace sarvelin::shell {
namespace {

constexpr guint kDrawWaitMs = 300;
// The start page's spinner: a 32 px ring, 4 px wide, in the interface's blue, its top
// quarter open, one turn a second. Drawn with cairo alone: no theme, icon or font is
// loaded before the first frame.
constexpr double kRingSize = 32, kRingWidth = 4;
constexpr double kBlue[3] = {0x15 / 255.0, 0x5d / 255.0, 0xfc / 255.0};

gboolean draw_ring(GtkWidget* widget, cairo_t* cr, gpointer) {
  const double width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const gint64 now = g_get_monotonic_time();
  const double turn = double(now % G_USEC_PER_SEC) / G_USEC_PER_SEC * 2 * G_PI;
  const double radius = (kRingSize - kRingWidth) / 2;
  cairo_set_source_rgb(cr, kBlue[0], kBlue[1], kBlue[2]);
  cairo_set_line_width(cr, kRingWidth);
  // The open quarter starts at the top (-135 to -45 degrees) and turns with the ring.
  cairo_arc(cr, width / 2, height / 2, radius, turn - G_PI / 4, turn + 5 * G_PI / 4);
  cairo_stroke(cr);
  return FALSE;  // the frame's later handlers (wait_until_drawn's) still run
}

// Only the ring's square is redrawn, about 30 times a second.
gboolean on_tick(GtkWidget* widget, GdkFrameClock* clock, gpointer) {
  static gint64 last = 0;
  const gint64 now = gdk_frame_clock_get_frame_time(clock);
  if (now - last < G_USEC_PER_SEC / 30) return G_SOURCE_CONTINUE;
  last = now;
  const int width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
  const int side = int(kRingSize) + 2;
  gtk_widget_queue_draw_area(widget, (width - side) / 2, (height - side) / 2, side, side);
  return G_SOURCE_CONTINUE;
}

struct FirstLoad {
  GtkWidget* placeholder;
  gulong changed = 0, failed = 0, hidden = 0;
};

// While the placeholder covers it, the view is not drawn at all. Drawing it before its
// web process has painted makes the view wait (up to half a second a time) for that
// paint, blocking the main loop: the spinner's every turn would then hold up the asset
// requests and messages that the page needs to get that far.
gboolean skip_draw(GtkWidget*, cairo_t*, gpointer) { return TRUE; }

void finish(WebKitWebView* view, FirstLoad* state) {
  g_signal_handler_disconnect(view, state->changed);
  g_signal_handler_disconnect(view, state->failed);
  g_signal_handler_disconnect(view, state->hidden);
  gtk_widget_destroy(state->placeholder);
  g_object_unref(state->placeholder);
  delete state;
}

void on_placeholder_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // The start page draws its own spinner as soon as its document has loaded.
  if (event == WEBKIT_LOAD_FINISHED) finish(view, static_cast<FirstLoad*>(data));
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  finish(view, static_cast<FirstLoad*>(data));
  return FALSE;  // the view shows its own error page
}

}  // namespace

GtkWidget* make_start_placeholder() {
  GtkWidget* area = gtk_drawing_area_new();
  g_signal_connect(area, "draw", G_CALLBACK(draw_ring), nullptr);
  gtk_widget_add_tick_callback(area, on_tick, nullptr, nullptr);
  return area;
}

void wait_until_drawn(GtkWidget* widget) {
  bool drawn = false, late = false;
  const gulong handler = g_signal_connect_after(widget, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return FALSE;
  }), &drawn);
  const guint timer = g_timeout_add(kDrawWaitMs, +[](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &late);
  while (!drawn && !late) gtk_main_iteration_do(TRUE);
  // Let the drawn frame reach the display before the next long step.
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  gdk_display_flush(gtk_widget_get_display(widget));
  g_signal_handler_disconnect(widget, handler);
  if (!late) g_source_remove(timer);
}

void remove_after_first_load(WebKitWebView* view, GtkWidget* placeholder) {
  auto* state = new FirstLoad{GTK_WIDGET(g_object_ref(placeholder))};
  state->changed = g_signal_connect(view, "load-changed", G_CALLBACK(on_placeholder_load_changed), state);
  state->failed = g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), state);
  // Before the view's own handler, which it thereby stops.
  state->hidden = g_signal_connect(view, "draw", G_CALLBACK(skip_draw), nullptr);
}

}  // namespace sarvelin::shell
