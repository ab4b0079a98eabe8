#include "shell/gtk/gtk_app.h"

#include <glib/gstdio.h>

#include <iostream>
#include <utility>

#include "platform/user_folders.h"
#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/clipboard_picture.h"
#include "shell/gtk/downloads.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/key_forwarding.h"
#include "shell/gtk/page_messages.h"
#include "shell/url_policy.h"

namespace plumquill::shell::gtk {

namespace {

constexpr std::string_view kNoWebBrowser =
    "웹 브라우저를 찾을 수 없습니다. Google 계정으로 로그인하려면 웹 브라우저가 필요합니다.";

// A private folder: created with mode 0700, narrowed to it when it already exists.
Result<std::string> private_folder(const char* base, const std::string& identifier) {
  g_autofree char* path = g_build_filename(base, identifier.c_str(), nullptr);
  if (g_mkdir_with_parents(path, 0700) != 0 || g_chmod(path, 0700) != 0)
    return fail(std::string("cannot create the folder ") + path + ": " + g_strerror(errno));
  return std::string(path);
}

// The page extension's folder: beside the program in a build folder, else where the install
// rule puts it, relative to the program's own folder, so that a staged or moved installation
// finds it as well as an installed one.
const std::string& page_extension_folder() {
  static const std::string folder = [] {
    g_autofree char* program = g_file_read_link("/proc/self/exe", nullptr);
    g_autofree char* beside = g_path_get_dirname(program ? program : ".");
    g_autofree char* built = g_build_filename(beside, kPageExtensionFolder, nullptr);
    if (g_file_test(built, G_FILE_TEST_IS_DIR)) return std::string(built);
    g_autofree char* installed = g_canonicalize_filename(PLUMQUILL_INSTALLED_PAGE_EXTENSION, beside);
    return std::string(installed);
  }();
  return folder;
}

}  // namespace

GtkShellApp::GtkShellApp(AppBuilder builder, Manifest manifest)
    : AppEngine(std::move(builder), std::move(manifest)), loop_(g_main_loop_new(nullptr, FALSE)) {}

Status GtkShellApp::start() {
  auto data = platform::web_storage_folder(manifest().identifier);
  if (!data) return fail(data.error());
  auto cache = private_folder(g_get_user_cache_dir(), manifest().identifier);
  if (!cache) return fail(cache.error());
  data_folder_ = data->string();
  cache_folder_ = std::move(*cache);
  install_key_forwarding_guard();
  return {};
}

void GtkShellApp::make_web_context() {
  if (context_) return;
  // Made with g_object_new: WebKit's own constructor takes a variable argument list, which
  // the forwarding to the opened library (webkit_library.h) cannot pass on.
  auto* data_manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                                data_folder_.c_str(), "base-cache-directory",
                                                                cache_folder_.c_str(), nullptr));
  context_ = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  // Every window loads the same page. With a memory cache its script and stylesheet are
  // fetched and decoded once for all of them; the document viewer's model has none, and
  // each window kept its own copy of the script, as bytes and as UTF-16 text (0.5 MB a
  // window). The page's requests over the network are never stored (they say no-store),
  // and no page cache keeps documents that were left (the settings below).
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
  save_downloads_beside_existing_files(*this, context_);

  const std::string scheme(kPageScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  register_asset_scheme(context_, scheme, manifest().assets);
  g_signal_connect(context_, "initialize-web-extensions", G_CALLBACK(+[](WebKitWebContext* context, gpointer) {
                     webkit_web_context_set_web_extensions_directory(context, page_extension_folder().c_str());
                   }),
                   nullptr);

  settings_ = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings_, FALSE);
  webkit_settings_set_enable_page_cache(settings_, FALSE);
  // window.open always reaches the navigation policy, which hands web pages to the browser.
  webkit_settings_set_javascript_can_open_windows_automatically(settings_, TRUE);
  // Plain pages of text and lists: drawn without compositing, each view needs no GL
  // context and surfaces of its own, which made a new window slow and heavy.
  webkit_settings_set_hardware_acceleration_policy(settings_, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // `main` is hidden most of the time and runs the backup and sync timers: hidden pages
  // must keep their timers at full rate.
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), "HiddenPageDOMTimerThrottling") == 0)
      webkit_settings_set_feature_enabled(settings_, feature, FALSE);
  }
  webkit_feature_list_unref(features);
}

int GtkShellApp::run_loop() {
  if (!stopped_) g_main_loop_run(loop_);
  {
    std::lock_guard lock(stop_lock_);
    stopped_ = true;
  }
  // Queries posted before the stop are answered; later ones fail without posting.
  run_posted_work();
  return exit_code_;
}

bool GtkShellApp::post_while_running(std::function<void()> task) {
  std::lock_guard lock(stop_lock_);
  if (stopped_) return false;
  post_to_main(std::move(task));
  return true;
}

void GtkShellApp::ensure_start_windows() {
  if (start_windows_built_) return;
  if (!on_main_thread()) {
    (void)query<bool>([this]() -> Result<bool> {
      ensure_start_windows();
      return true;
    });
    return;
  }
  // Building them looks windows up: the lookups made meanwhile on this thread find what
  // is built so far. Other threads wait above until all of them are built.
  if (start_windows_begun_) return;
  start_windows_begun_ = true;
  for (const WindowConfig& config : manifest().windows)
    if (config.create)
      if (auto window = build_window(config); !window) {
        std::cerr << "plumquill shell: the start windows could not be built: " << window.error() << '\n';
        return exit(101);
      }
  start_windows_built_ = true;
  if (builder().started) builder().started(*this);
}

WindowHandle GtkShellApp::get_window(std::string_view label) {
  ensure_start_windows();
  std::lock_guard lock(windows_lock_);
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<GtkShellWindow>> GtkShellApp::windows() {
  std::lock_guard lock(windows_lock_);
  std::vector<std::shared_ptr<GtkShellWindow>> all;
  for (const auto& [label, window] : windows_) all.push_back(window);
  return all;
}

void GtkShellApp::forget_window(const std::string& label) {
  std::lock_guard lock(windows_lock_);
  windows_.erase(label);
}

WebKitWebView* GtkShellApp::related_view() {
  for (const auto& window : windows())
    if (window->web_view()) return window->web_view();
  return nullptr;
}

Result<WindowHandle> GtkShellApp::build_window(const WindowConfig& config) {
  return query<WindowHandle>([this, config]() -> Result<WindowHandle> {
    if (get_window(config.label)) return fail("a window with label `" + config.label + "` already exists");
    make_web_context();
    auto window = std::make_shared<GtkShellWindow>(*this, config);
    if (auto created = window->create(related_view()); !created) return fail(created.error());
    std::lock_guard lock(windows_lock_);
    windows_.emplace(config.label, window);
    return WindowHandle(window);
  });
}

Status GtkShellApp::act(std::function<Status()> action) {
  if (on_main_thread()) return action();
  if (stopped_) return fail("the event loop has stopped");
  post_to_main([action = std::move(action)] { (void)action(); });
  return {};
}

void GtkShellApp::run_on_main(std::function<void()> task) { invoke_on_main(std::move(task)); }

bool GtkShellApp::on_main_thread() const { return gtk::on_main_thread(); }

void GtkShellApp::exit(int code) {
  exit_code_ = code;
  invoke_on_main([this] {
    {
      std::lock_guard lock(stop_lock_);
      stopped_ = true;
    }
    if (loop_) g_main_loop_quit(loop_);
  });
}

void GtkShellApp::window_event(const WindowEvent& event) {
  if (builder().on_window_event) builder().on_window_event(*this, event);
}

std::vector<std::shared_ptr<PageWindow>> GtkShellApp::pages() {
  auto all = windows();
  return {all.begin(), all.end()};
}

Result<PagePayloadHandle> GtkShellApp::page_payload(std::string_view payload_json) {
  return sealed_payload(payload_json);
}

void GtkShellApp::post(std::function<void()> task) { post_to_main(std::move(task)); }

std::uint64_t GtkShellApp::start_timer(unsigned ms, std::function<void()> fire) {
  return g_timeout_add_full(
      G_PRIORITY_DEFAULT, ms,
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fire)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GtkShellApp::cancel_timer(std::uint64_t id) { g_source_remove(static_cast<guint>(id)); }

// Starts the desktop's default handler for `url`; `done` gets the outcome once it has. A web
// address that no program on this system takes means there is no web browser, which signing
// in needs: said so, in the user's words.
void GtkShellApp::open_url(const std::string& url, std::function<void(Status)> done) {
  struct Opening {
    std::function<void(Status)> done;
    bool web;
  };
  const bool web = url.starts_with("https://") || url.starts_with("http://");
  g_app_info_launch_default_for_uri_async(
      url.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Opening> opening(static_cast<Opening*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          opening->done({});
          return;
        }
        const bool no_browser = opening->web && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED);
        opening->done(fail(no_browser ? std::string(kNoWebBrowser) : std::string(error->message)));
        g_error_free(error);
      },
      new Opening{std::move(done), web});
}

void GtkShellApp::clipboard_picture(std::function<void(Json picture)> done) { read_clipboard_picture(std::move(done)); }

}  // namespace plumquill::shell::gtk
