#include "app/startup.hpp"

#include <gtk/gtk.h>
#include <pthread.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_env.hpp"
#include "app/crash_reporter.hpp"
#include "app/release.hpp"
#include "app/start_time.hpp"
#include "assets/asset_table.hpp"
#include "bridge/bridge.hpp"
#include "bridge/permissions.hpp"
#include "cache/init_cache.hpp"
#include "shell/deep_link_registration.hpp"
#include "shell/plugins/plugin_host.hpp"
#include "shell/single_instance.hpp"
#include "shell/web_window.hpp"
#include "updater/update_settings.hpp"

extern char** environ;

namespace sarvelin::app {
namespace {

constexpr int kPanicExitCode = 101;
constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;
constexpr const char* kDeepLinkEvent = "deep-link://new-url";
constexpr guint kSchemeRegistrationDelaySeconds = 5;

[[noreturn]] void panic(const std::string& message) {
  std::cerr << "thread 'main' panicked:\n" << message << "\n";
  report_fatal(message);
  std::exit(kPanicExitCode);
}

// An I/O failure worded the way the system reports it: "Not a directory (os error 20)".
std::string os_error(const std::error_code& ec) {
  return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

// Builds the application context (configuration, permission table, embedded
// assets) on its own thread with an 8 MiB stack.
void build_context() {
  struct Result {
    bool ok = false;
  } result;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStackSize);
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      [](void* out) -> void* {
        pthread_setname_np(pthread_self(), "app-context");
        try {
          (void)config::app_config();
          (void)bridge::allow_list();
          if (!assets::find_asset("/index.html")) throw std::runtime_error("the entry page is missing");
          static_cast<Result*>(out)->ok = true;
        } catch (...) {
        }
        return nullptr;
      },
      &result);
  pthread_attr_destroy(&attr);
  if (rc != 0) panic(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (!result.ok) {
    std::cerr << "the generated application context panicked during creation\n";
    std::exit(kPanicExitCode);
  }
}

// The web engine says once, as a warning, that it draws without GL: that is the choice
// made above, not a fault, so it stays out of the output. Every other warning passes.
void without_gl_notice(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  if (message != nullptr && std::strstr(message, "Disabled hardware acceleration because GTK failed to initialize GL"))
    return;
  g_log_default_handler(domain, level, message, data);
}

// The window and the web view draw without GL or a compositor (forms and tables need
// neither). Left to themselves, the toolkit would set up GL while connecting to the
// display, and the web engine an EGL display for its DMA-BUF renderer before it starts
// its processes: where there is no graphics card (a virtual machine, Xvfb) both load a
// software renderer and delay the first frame and the page. A user's own choice is kept.
// Set before any other thread runs, since the environment is not safe to change later.
void draw_without_gl() {
  g_setenv("GDK_GL", "disable", FALSE);
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, without_gl_notice, nullptr);
}

std::vector<std::string> deep_links_in(int argc, char** argv) {
  std::vector<std::string> urls;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(std::string(shell::kDeepLinkScheme) + ":", 0) == 0) urls.push_back(arg);
  }
  return urls;
}

// Starts a new instance of the installed program as this one ends.
void restart_process(shell::SingleInstance& instance) {
  instance.release();
  // After an update the running program's own file is gone; start the installed one.
  std::error_code ec;
  std::filesystem::path exe;
  try {
    exe = updater::installed_executable();
  } catch (const std::exception&) {
  }
  if (!exe.empty() && std::filesystem::exists(exe, ec)) {
    const std::string path = exe.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid;
    posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
  }
  gtk_main_quit();
}

}  // namespace

int run(int argc, char** argv) {
  draw_without_gl();
  // 1-2: release string and crash reporter.
  const std::string& release = release_string();
  CrashReporterOptions crash_options;
  crash_options.release = release;
  auto crash_guard = start_crash_reporter(crash_options);

  // 3-4: the application and its one piece of managed state.
  auto env_holder = make_command_env();
  const AppEnv& env = *env_holder->env;
  bridge::WorkerPool pool;

  // 7 (installed before anything can invoke): the dispatcher behind the permission check.
  bridge::Bridge bridge(env, pool);
  shell::EventHub events;
  shell::SingleInstance instance(env.config.identifier, env.data_dir.string());
  shell::PluginHost host{env, bridge, pool, events, nullptr, {}, {}};
  host.launch_urls = deep_links_in(argc, argv);
  host.restart = [&instance] { restart_process(instance); };

  // 5: plugins in their order.
  shell::register_sql_plugin(host);
  shell::register_dialog_plugin(host);
  shell::register_shell_plugin(host);
  shell::register_process_plugin(host);
  shell::register_deep_link_plugin(host);
  shell::register_app_plugin(host);
  shell::register_event_plugin(host);

  // 8: the application context.
  build_context();

  // 9: the window system. A second start hands its links to the running instance.
  g_set_prgname("sarvelin");
  gdk_set_program_class(shell::kWindowClass);
  if (!gtk_init_check(&argc, &argv)) panic("error while running application: cannot open the display");
  if (instance.hand_over(host.launch_urls)) return 0;

  // 10: the window, then the setup step; commands are served only after it.
  auto window = shell::create_main_window({env.config, env.data_dir, env.downloads_dir, bridge, events});
  host.window = window.window;
  record_app_start_time();
  try {
    cache::init_cache(env.data_dir);
  } catch (const std::filesystem::filesystem_error& e) {
    panic("Failed to setup app: error encountered during setup hook: " + os_error(e.code()));
  } catch (const std::exception& e) {
    panic(std::string("Failed to setup app: error encountered during setup hook: ") + e.what());
  }
  bridge.set_ready();

  // A second start (with or without links) brings the running window to the front.
  instance.listen([&events, main_window = window.window](std::vector<std::string> urls) {
    gtk_window_present(main_window);
    std::erase_if(urls, [](const std::string& u) { return u.rfind(std::string(shell::kDeepLinkScheme) + ":", 0) != 0; });
    if (!urls.empty()) events.emit_or_hold(kDeepLinkEvent, urls);
  });
  if (!host.launch_urls.empty()) events.emit_or_hold(kDeepLinkEvent, host.launch_urls);
  if (!shell::scheme_handler_registered()) {
    // Registering runs xdg-mime (several short processes): it waits until the first page
    // is on screen rather than compete with it for the processor.
    g_timeout_add_seconds(kSchemeRegistrationDelaySeconds, [](gpointer data) -> gboolean {
      static_cast<bridge::WorkerPool*>(data)->post([] {
        try {
          shell::register_scheme_handler();
        } catch (const std::exception&) {
          // The application works without it; only "sarvelin:" links from outside do not reach it.
        }
      });
      return G_SOURCE_REMOVE;
    }, &pool);
  }

  gtk_main();
  // Commands still running finish while everything they use is alive.
  pool.join();
  return 0;
}

}  // namespace sarvelin::app
