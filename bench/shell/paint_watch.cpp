// Watches what the application's window shows on the X display and prints, in
// milliseconds since the launch, when each state was first on screen:
//   mapped     the window is on the display
//   spinner    a small blue ring (the start page's or the guard's spinner)
//   form       the sign-in form (its wide blue "Autentificare" button)
//   dashboard  the dashboard (the dark sidebar)
// Usage: paint_watch [--until STATE] [--timeout SECONDS] [--title TITLE] [--trace] [-- COMMAND ARGS...]
// --trace prints every sample (time, blue and dark pixel counts) to stderr.
// With a command it launches it (time zero) and ends it with SIGTERM once STATE was shown;
// without one it watches an already open window (time zero is its own start).
// Exit 0 when STATE was shown, 1 on timeout.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

double now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

Window find_window(Display* display, Window parent, const std::string& title) {
  Window root_return, parent_return, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      if (title == name) found = children[i];
      XFree(name);
    }
    if (found == 0) found = find_window(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

struct Counts {
  long blue = 0;  // the interface's primary blue (spinner ring, buttons)
  long dark = 0;  // the sidebar's near-black blue-grey
};

Counts count_pixels(XImage* image) {
  Counts c;
  for (int y = 0; y < image->height; y += 2) {
    for (int x = 0; x < image->width; x += 2) {
      const unsigned long p = XGetPixel(image, x, y);
      const int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), b = int(p & 0xff);
      if (b > 200 && r < 90 && g > 50 && g < 150) ++c.blue;
      if (r < 40 && g < 45 && b < 70 && b > r + 8) ++c.dark;
    }
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  std::string until = "form", title = "Sarvelin";
  double timeout_s = 30;
  int command_at = -1;
  bool trace = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--until" && i + 1 < argc) until = argv[++i];
    else if (arg == "--timeout" && i + 1 < argc) timeout_s = std::atof(argv[++i]);
    else if (arg == "--title" && i + 1 < argc) title = argv[++i];
    else if (arg == "--trace") trace = true;
    else if (arg == "--") { command_at = i + 1; break; }
    else { std::fprintf(stderr, "unknown argument %s\n", arg.c_str()); return 2; }
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) { std::fprintf(stderr, "no display\n"); return 2; }
  XSetErrorHandler(ignore_x_errors);

  const double start = now_ms();
  pid_t child = 0;
  if (command_at > 0 && command_at < argc) {
    child = fork();
    if (child == 0) {
      execvp(argv[command_at], argv + command_at);
      _exit(127);
    }
  }

  std::map<std::string, double> seen;
  const std::vector<std::string> order = {"mapped", "spinner", "form", "dashboard"};
  auto mark = [&](const std::string& state, double t) {
    if (!seen.count(state)) seen[state] = t - start;
  };

  Window window = 0;
  XShmSegmentInfo shm{};
  XImage* image = nullptr;
  int width = 0, height = 0;
  bool ok = false;
  while (now_ms() - start < timeout_s * 1000) {
    if (child != 0 && waitpid(child, nullptr, WNOHANG) == child) { child = 0; break; }
    if (window == 0) window = find_window(display, DefaultRootWindow(display), title);
    XWindowAttributes attrs{};
    if (window == 0 || !XGetWindowAttributes(display, window, &attrs) || attrs.map_state != IsViewable) {
      usleep(2000);
      continue;
    }
    mark("mapped", now_ms());
    if (image == nullptr || attrs.width != width || attrs.height != height) {
      if (image != nullptr) { XShmDetach(display, &shm); XDestroyImage(image); shmdt(shm.shmaddr); }
      width = attrs.width;
      height = attrs.height;
      image = XShmCreateImage(display, attrs.visual, attrs.depth, ZPixmap, nullptr, &shm, width, height);
      shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
      shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
      shm.readOnly = False;
      XShmAttach(display, &shm);
      shmctl(shm.shmid, IPC_RMID, nullptr);
    }
    const double taken = now_ms();
    if (!XShmGetImage(display, window, image, 0, 0, AllPlanes)) { usleep(2000); continue; }
    const Counts c = count_pixels(image);
    if (trace) std::fprintf(stderr, "%.0f blue=%ld dark=%ld\n", taken - start, c.blue, c.dark);
    if (c.blue > 20) mark("spinner", taken);
    if (c.blue > 2000) mark("form", taken);
    if (c.dark > 20000) mark("dashboard", taken);
    if (seen.count(until)) { ok = true; break; }
    usleep(4000);
  }
  // The spinner counts as shown by the time the form or dashboard is (a start may skip it).
  for (const char* later : {"form", "dashboard"})
    if (seen.count(later) && !seen.count("spinner")) seen["spinner"] = seen[later];
  for (const auto& state : order)
    if (seen.count(state)) std::printf("%s=%.0f ", state.c_str(), seen[state]);
  std::printf("%s\n", ok ? "" : "timeout");
  std::fflush(stdout);
  if (child != 0) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
  }
  if (image != nullptr) { XShmDetach(display, &shm); XDestroyImage(image); shmdt(shm.shmaddr); }
  XCloseDisplay(display);
  return ok ? 0 : 1;
}
