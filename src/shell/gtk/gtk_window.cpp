/*
 * Puts the page into an undecorated GTK window and carries calls and events between the two.
 * create() connects the signals and starts the load. Calls such as show() or outer_size() get to
 * the event-loop thread through on_window or GtkShellApp::query, and test window_ there, since the
 * window may have closed in the meantime. Callers deal in device pixels, GTK in units of the scale
 * factor, so sizes and positions are converted on the way. Static callbacks turn signals into app
 * events, page events or navigation verdicts. Page events wait in pending_ until a load finishes,
 * and destroyed() clears the pointers that the other methods test.
 */
#include "shell/gtk/gtk_window.h"

#include "shell/gtk/x11.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text.h"
#include "shell/bridge_message.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/color_chooser.h"
#include "shell/gtk/context_menu.h"
#include "shell/gtk/file_chooser.h"
#include "shell/gtk/focus_handoff.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/key_forwarding.h"
#include "shell/gtk/page_files.h"
#include "shell/gtk/page_messages.h"
#include "shell/gtk/resize_edges.h"
#include "shell/url_policy.h"

namespace plumquill::shell::gtk {

namespace {

// The page is handed these names as they stand, so a change here has to be made wherever the page
// matches them.
constexpr char kWindowMoved[] = "plumquill://window-moved";
constexpr char kWindowResized[] = "plumquill://window-resized";
constexpr char kFilesDragged[] = "plumquill://files-dragged";
constexpr char kFilesDragLeft[] = "plumquill://files-drag-left";
constexpr char kFilesDropped[] = "plumquill://files-dropped";

// Without a '#', find gives npos and substr keeps the whole URI.
std::string without_fragment(std::string_view uri) { return std::string(uri.substr(0, uri.find('#'))); }

// The launch runs asynchronously with no callback: the event loop does not wait for it, and its
// outcome is not reported.
void open_in_browser(const char* uri) {
  g_app_info_launch_default_for_uri_async(uri, nullptr, nullptr, nullptr, nullptr);
}

// Gives a pixbuf that the caller must unref, or null when the manifest's pixels do not make a
// square RGBA icon: a size of 32 needs exactly 32 * 32 * 4 = 4096 bytes. The cast comes first so
// that the product is worked out in size_t, not int.
GdkPixbuf* icon_pixbuf(const Manifest& manifest) {
  const int size = manifest.default_icon_size;
  if (size <= 0 || manifest.default_icon_rgba.size() != static_cast<std::size_t>(size) * size * 4) return nullptr;
  // g_bytes_new copies the pixels and the pixbuf keeps its own reference to them, so neither the
  // manifest nor `bytes` has to outlive this function.
  GBytes* bytes = g_bytes_new(manifest.default_icon_rgba.data(), manifest.default_icon_rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

GdkAtom uri_list_target() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag of files from another program (a file manager's URI list). The web view would
// hand the page no files, only the URIs as text, so the window takes such drags itself.
bool is_outside_file_drag(GdkDragContext* context) {
  // GTK knows a source widget only for drags begun in this program, such as the page's own.
  if (gtk_drag_get_source_widget(context)) return false;
  return g_list_find(gdk_drag_context_list_targets(context), uri_list_target()) != nullptr;
}

}  // namespace

GtkShellWindow::GtkShellWindow(GtkShellApp& app, WindowConfig config) : app_(app), config_(std::move(config)) {}

// The bridge script is added before the view loads anything, and the signals are connected before
// the load starts, so that no load event is missed. On failure window_ and view_ are still null,
// and the other methods treat the window as closed.
Status GtkShellWindow::create(WebKitWebView* related) {
  content_ = webkit_user_content_manager_new();
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content_, kBridgeHandler, nullptr)) {
    g_clear_object(&content_);
    return fail("the page bridge could not be registered for window " + config_.label);
  }
  // Injected at document start, the bridge is there before the page's own scripts run, and only in
  // the top frame, so embedded frames do not get it.
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_, script);
  webkit_user_script_unref(script);

  // Related views share the first view's web process; each keeps its own content
  // manager, so a message tells which window's page sent it.
  GObject* view = related ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                  "user-content-manager", content_, "settings",
                                                  app_.web_settings(), nullptr))
                          : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_.web_context(),
                                                  "user-content-manager", content_, "settings",
                                                  app_.web_settings(), nullptr));
  // view_ owns no reference: the view belongs to the widget tree from gtk_container_add on and
  // goes when the window is destroyed. content_ is different, its reference is held here until
  // destroyed().
  view_ = WEBKIT_WEB_VIEW(view);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, config_.title.c_str());
  // No decorations means no title bar or frame from the window manager; move_ and
  // with_resize_edges below serve for moving and resizing.
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_keep_above(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, TRUE);
  gtk_window_set_skip_pager_hint(window, TRUE);
  gtk_window_set_default_size(window, static_cast<int>(std::lround(config_.width)),
                              static_cast<int>(std::lround(config_.height)));
  // GTK takes both limits at once, so a missing one becomes 1: a minimum width of 200 alone gives
  // 200 x 1.
  if (config_.min_width || config_.min_height) {
    GdkGeometry limits{};
    limits.min_width = static_cast<int>(std::lround(config_.min_width.value_or(1)));
    limits.min_height = static_cast<int>(std::lround(config_.min_height.value_or(1)));
    gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  }
  if (GdkPixbuf* icon = icon_pixbuf(app_.manifest())) {
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
  }
  // show() later shows the window alone, not its children, so the view has to be marked visible
  // already.
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_container_add(GTK_CONTAINER(window_), with_resize_edges(GTK_WIDGET(view_)));

  // The handlers get a plain `this`, which holds no reference. destroyed() therefore disconnects
  // those on the view and the content manager, which can outlive this object if something else
  // holds them.
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "run-file-chooser", G_CALLBACK(on_run_file_chooser), this);
  g_signal_connect(view_, "run-color-chooser", G_CALLBACK(on_run_color_chooser), this);
  // The one handler without `this`: it needs nothing from the window.
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);
  // The detail after `::` must be the name registered through kBridgeHandler, or the signal never
  // gets here.
  g_signal_connect(content_, "script-message-with-reply-received::plumquill", G_CALLBACK(on_script_message), this);
  g_signal_connect(view_, "drag-motion", G_CALLBACK(on_drag_motion), this);
  g_signal_connect(view_, "drag-leave", G_CALLBACK(on_drag_leave), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(on_drag_drop), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
  watch_view_keys(view_);
  move_.watch(window_, GTK_WIDGET(view_));

  // Realizing creates the GDK window while the window stays hidden, so current_monitor() has
  // something to ask about before the first show().
  gtk_widget_realize(window_);
  webkit_web_view_load_uri(view_, page_url(config_.label).c_str());
  return {};
}

// Runs `action` through the app's act() and tests window_ only at that point, because the window
// may close between the request and its turn. The captured `self` keeps the object alive until
// then, which is why the actions below can capture a plain `this`. `what` is kept as a pointer, so
// pass a string literal.
Status GtkShellWindow::on_window(const char* what, std::function<Status()> action) {
  return app_.act([self = shared_from_this(), what, action = std::move(action)]() -> Status {
    if (!self->window_) return fail(std::string("cannot ") + what + " window " + self->label() + ": it was closed");
    return action();
  });
}

// A closed window counts as scale 1, so callers can divide by the result without a check.
double GtkShellWindow::scale() const { return window_ ? gtk_widget_get_scale_factor(window_) : 1.0; }

Status GtkShellWindow::show() {
  return on_window("show", [this]() -> Status {
    gtk_widget_show(window_);
    return {};
  });
}

Status GtkShellWindow::hide() {
  return on_window("hide", [this]() -> Status {
    // Asked before hiding, since a hidden window no longer has the focus to hand on.
    const bool focused = has_keyboard_focus(window_);
    gtk_widget_hide(window_);
    if (focused) hand_on_focus(app_, window_);
    return {};
  });
}

// Reports success without saying whether the window is gone, and closing twice does no harm: the
// second task finds window_ null. gtk_widget_destroy sends no delete-event, so no CloseRequested
// goes out and no handler can keep the window open.
Status GtkShellWindow::close() {
  post_to_main([self = shared_from_this()] {
    if (!self->window_) return;
    const bool focused = has_keyboard_focus(self->window_);
    gtk_widget_destroy(self->window_);  // and gone from the app's windows
    // destroyed() has run by now and window_ is null, so there is no window to name as the one
    // losing the focus.
    if (focused) hand_on_focus(self->app_, nullptr);
  });
  return {};
}

Status GtkShellWindow::set_focus() {
  return on_window("focus", [this]() -> Status {
    // Presenting would also show a hidden window. Returning first leaves the activation token in
    // the app for a later call.
    if (!gtk_widget_get_visible(window_)) return {};
    // The launch that asked for this window names its startup sequence on it: the window
    // manager then activates the window as that launch's (with the time of the user's key
    // press, where the launcher gave one).
    if (const std::string token = app_.pass_activation_token(); !token.empty())
      gtk_window_set_startup_id(GTK_WINDOW(window_), token.c_str());
    // A server timestamp makes the window manager take the request as the user's.
    gtk_window_present_with_time(GTK_WINDOW(window_), x11_server_time(gtk_widget_get_window(window_)));
    return {};
  });
}

Status GtkShellWindow::webview_set_focus() {
  return on_window("focus the web view of", [this]() -> Status {
    // Moves the focus only within the window; set_focus() is what activates the window itself.
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return {};
  });
}

// The web view is a child widget here and follows its window by itself.
Status GtkShellWindow::notify_webview_parent_moved() {
  // Nothing to do but to fail for a closed window, as the other calls do.
  return on_window("notify the web view of", [] { return Status{}; });
}

// Converts device pixels to GTK units: at scale 2 a width of 301 gives 150.5, rounded to 151. GTK
// accepts only sizes above zero, hence the floor of 1.
Status GtkShellWindow::set_size(PhysicalSize size) {
  return on_window("resize", [this, size]() -> Status {
    const double s = scale();
    gtk_window_resize(GTK_WINDOW(window_), std::max(1, static_cast<int>(std::lround(size.width / s))),
                      std::max(1, static_cast<int>(std::lround(size.height / s))));
    return {};
  });
}

Status GtkShellWindow::set_position(PhysicalPosition position) {
  return on_window("move", [this, position]() -> Status {
    // Read when the action runs, because the scale changes when the window goes to another
    // monitor. Positions have no lower bound, as a monitor can lie left of or above the origin.
    const double s = scale();
    gtk_window_move(GTK_WINDOW(window_), static_cast<int>(std::lround(position.x / s)),
                    static_cast<int>(std::lround(position.y / s)));
    return {};
  });
}

Result<bool> GtkShellWindow::is_visible() {
  return app_.query<bool>([self = shared_from_this()]() -> Result<bool> {
    // A closed window is simply not visible: this query answers false where the others fail.
    return self->window_ && gtk_widget_get_visible(self->window_);
  });
}

// Gives an empty optional when there is no GDK window or no monitor for it, and an error only when
// the window was closed.
Result<std::optional<Monitor>> GtkShellWindow::current_monitor() {
  return app_.query<std::optional<Monitor>>([self = shared_from_this()]() -> Result<std::optional<Monitor>> {
    if (!self->window_) return fail("window " + self->label() + " was closed");
    GdkWindow* gdk_window = gtk_widget_get_window(self->window_);
    GdkMonitor* monitor =
        gdk_window ? gdk_display_get_monitor_at_window(gdk_window_get_display(gdk_window), gdk_window) : nullptr;
    if (!monitor) return std::optional<Monitor>();
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const int s = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    // GDK reports the area in scaled units: 1920 x 1080 at scale 2 becomes 3840 x 2160. The model
    // may be null, which std::string cannot take.
    return std::optional<Monitor>(Monitor{model ? model : "",
                                          {area.x * s, area.y * s},
                                          {area.width * s, area.height * s},
                                          static_cast<double>(s)});
  });
}

// The reverse of set_position: GTK's x of 100 at scale 2 is returned as 200.
Result<PhysicalPosition> GtkShellWindow::outer_position() {
  return app_.query<PhysicalPosition>([self = shared_from_this()]() -> Result<PhysicalPosition> {
    if (!self->window_) return fail("window " + self->label() + " was closed");
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(self->window_), &x, &y);
    const double s = self->scale();
    return PhysicalPosition{static_cast<int>(std::lround(x * s)), static_cast<int>(std::lround(y * s))};
  });
}

Result<PhysicalSize> GtkShellWindow::outer_size() {
  return app_.query<PhysicalSize>([self = shared_from_this()]() -> Result<PhysicalSize> {
    if (!self->window_) return fail("window " + self->label() + " was closed");
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(self->window_), &width, &height);
    const double s = self->scale();
    return PhysicalSize{static_cast<int>(std::lround(width * s)), static_cast<int>(std::lround(height * s))};
  });
}

// Unlike the calls above, this one touches the widget directly without changing threads, so it
// belongs on the event-loop thread.
Status GtkShellWindow::set_title(const std::string& title) {
  if (!window_) return fail("window " + label() + " was closed");
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  return {};
}

Status GtkShellWindow::start_dragging() {
  if (!window_) return fail("window " + label() + " was closed");
  move_.request();
  return {};
}

// An event that cannot be made (no memory or file descriptors left) is not handed on.
void GtkShellWindow::deliver(const std::string& event, const std::string& payload_json) {
  if (auto payload = sealed_payload(payload_json)) deliver(event, *payload, {});
}

// True or false comes from send_page_event once the page has loaded. Before that the event is held
// and the result is false, as it is for a closed window; in both cases `handled` is dropped and
// will not be called. The cast is unchecked, so `payload` must be a SealedPayload and not null.
bool GtkShellWindow::deliver(const std::string& event, const PagePayloadHandle& payload,
                             std::function<void()> handled) {
  if (!view_) return false;
  if (!loaded_) {
    pending_.push_back({event, payload});
    return false;
  }
  return send_page_event(view_, event, static_cast<const SealedPayload&>(*payload), std::move(handled));
}

// Sends the held events in the order they came, before the app hears PageLoaded, so whatever the
// app sends in response arrives after them. Taking the list out first leaves pending_ empty for
// the next load.
void GtkShellWindow::page_loaded() {
  loaded_ = true;
  auto pending = std::exchange(pending_, {});
  for (const auto& held : pending)
    send_page_event(view_, held.event, static_cast<const SealedPayload&>(*held.payload), {});
  app_.window_event({WindowEventKind::PageLoaded, shared_from_this(), {}});
}

// GTK sends one configure event for moves and resizes alike, so each part is compared with the
// last one reported: a pure move sends no resize. The last values start empty, which makes the
// first event report both. On this thread the two queries are answered at once.
void GtkShellWindow::configured() {
  auto position = outer_position();
  auto size = outer_size();
  auto self = shared_from_this();
  if (position && *position != last_position_) {
    last_position_ = *position;
    deliver(kWindowMoved, dump_json(to_json(*position)));
    app_.window_event({WindowEventKind::Moved, self, {}});
  }
  if (size && *size != last_size_) {
    last_size_ = *size;
    deliver(kWindowResized, dump_json(to_json(*size)));
    app_.window_event({WindowEventKind::Resized, self, {}});
  }
}

void GtkShellWindow::destroyed() {
  auto self = shared_from_this();  // keeps this alive past the registry's release
  // Must come before view_ and content_ are cleared. The view still exists here, as GTK runs
  // connected destroy handlers before the window disposes of its children.
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(content_, this);
  g_clear_object(&content_);
  window_ = nullptr;
  view_ = nullptr;
  pending_.clear();
  // Window and view are already null at this point, so anyone reacting to Destroyed finds the
  // window closed and no longer registered.
  app_.forget_window(label());
  app_.window_event({WindowEventKind::Destroyed, self, {}});
}

// TRUE stops GTK from destroying the window; FALSE lets it go on to on_destroy. The flag is read
// as soon as window_event returns, so a later call to prevent_close has no effect.
gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto self = static_cast<GtkShellWindow*>(data)->shared_from_this();
  auto keep_open = std::make_shared<bool>(false);  // the handler may keep its copy of prevent_close
  self->app_.window_event({WindowEventKind::CloseRequested, self, [keep_open] { *keep_open = true; }});
  return *keep_open;
}

void GtkShellWindow::on_destroy(GtkWidget*, gpointer data) { static_cast<GtkShellWindow*>(data)->destroyed(); }

gboolean GtkShellWindow::on_configure(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<GtkShellWindow*>(data)->configured();
  return FALSE;
}

gboolean GtkShellWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto self = static_cast<GtkShellWindow*>(data)->shared_from_this();
  self->app_.window_event({WindowEventKind::Focused, self, {}});
  return FALSE;
}

void GtkShellWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      // From here until the load finishes, page events are held again rather than sent to a page
      // that is going away.
      self->page_unloaded();
      break;
    case WEBKIT_LOAD_COMMITTED: {
      // Whatever got past the navigation policy, the window shows only its own page.
      const std::string own = page_url(self->label());
      const char* uri = webkit_web_view_get_uri(view);
      // A fragment is allowed, so the page may move between its own anchors without being loaded
      // afresh.
      if (!uri || without_fragment(uri) != own) webkit_web_view_load_uri(view, own.c_str());
      break;
    }
    case WEBKIT_LOAD_FINISHED:
      self->page_loaded();
      break;
    default:
      break;
  }
}

gboolean GtkShellWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer) {
  // Responses are left to WebKit's default. They also carry another decision type, on which the
  // cast below would not hold.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const NavigationRequest request{
      uri ? uri : "",
      type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
  };
  switch (decide_navigation(request)) {
    case NavigationVerdict::Allow:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::OpenInBrowser:
      open_in_browser(uri);
      webkit_policy_decision_ignore(decision);
      break;
    case NavigationVerdict::Download:
      webkit_policy_decision_download(decision);
      break;
    case NavigationVerdict::Block:
      webkit_policy_decision_ignore(decision);
      break;
  }
  // TRUE tells WebKit that the decision has been made; each verdict above settles it by use,
  // ignore or download.
  return TRUE;
}

// window.open: a web page goes to the browser; no window is ever made for the page.
GtkWidget* GtkShellWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && decide_navigation({uri, true, false}) == NavigationVerdict::OpenInBrowser) open_in_browser(uri);
  // With no widget returned, WebKit drops the request for a new window.
  return nullptr;
}

// A crashed web process would leave blank windows: every page starts again.
void GtkShellWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // Marked unloaded first, so that events sent while the page restarts are held for the new one.
  self->page_unloaded();
  webkit_web_view_load_uri(view, page_url(self->label()).c_str());
}

gboolean GtkShellWindow::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                         gpointer) {
  return keep_editing_items(menu);
}

gboolean GtkShellWindow::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                           WebKitScriptMessageReply* reply, gpointer) {
  // Page messages are handled in on_user_message; whatever arrives on this handler goes to
  // refuse_script_message. TRUE tells WebKit that the reply is taken care of.
  refuse_script_message(message, reply);
  return TRUE;
}

gboolean GtkShellWindow::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  // FALSE leaves messages of any other name to WebKit.
  if (g_strcmp0(webkit_user_message_get_name(message), kPageMessage) != 0) return FALSE;
  auto self = static_cast<GtkShellWindow*>(data)->shared_from_this();
  handle_page_message(self->app_, self, message);
  return TRUE;
}

// The page hears where files from another program are over it, and when they leave (GTK
// says so before a drop too), so that its drop zones light up as they would for its own drags.
gboolean GtkShellWindow::on_drag_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time,
                                        gpointer data) {
  if (!is_outside_file_drag(context)) return FALSE;
  // GTK expects an answer to every motion, even when the point is unchanged; the page is told only
  // of a new point. The coordinates are the widget's own and are not scaled.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  auto* self = static_cast<GtkShellWindow*>(data);
  const PhysicalPosition point{x, y};
  if (self->file_drag_point_ != point) {
    self->file_drag_point_ = point;
    self->deliver(kFilesDragged, dump_json(Json{{"x", x}, {"y", y}}));
  }
  return TRUE;
}

void GtkShellWindow::on_drag_leave(GtkWidget*, GdkDragContext* context, guint, gpointer data) {
  auto* self = static_cast<GtkShellWindow*>(data);
  // An empty point means that the page was told of no drag, so it hears of no end either. Clearing
  // it lets the next drag report even the same point.
  if (!is_outside_file_drag(context) || !self->file_drag_point_) return;
  self->file_drag_point_.reset();
  self->deliver(kFilesDragLeft, "null");
}

gboolean GtkShellWindow::on_drag_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!is_outside_file_drag(context)) return FALSE;
  // Only asks for the data, which arrives in on_drag_data_received; TRUE accepts the drop until
  // gtk_drag_finish ends it there.
  gtk_drag_get_data(view, context, uri_list_target(), time);
  return TRUE;
}

// Only files on this machine are taken: any other URI refuses the whole drop. The page gets
// the files with the point they were dropped on, and drops them there itself.
void GtkShellWindow::on_drag_data_received(GtkWidget* view, GdkDragContext* context, gint x, gint y,
                                           GtkSelectionData* selection, guint, guint time, gpointer data) {
  if (!is_outside_file_drag(context)) return;  // the web view's own drag
  // This signal has no return value to claim it with, so the emission is stopped to keep the web
  // view from handling the drop too.
  g_signal_stop_emission_by_name(view, "drag-data-received");
  g_auto(GStrv) uris = gtk_selection_data_get_uris(selection);
  auto paths = local_file_paths(uris);
  // Called for taken and refused drops alike, and before the files are read, so the other program
  // does not wait for the reading. The first FALSE leaves the source's files in place.
  gtk_drag_finish(context, paths.has_value(), FALSE, time);
  if (!paths) return;
  auto self = static_cast<GtkShellWindow*>(data)->shared_from_this();
  // `self` keeps the object alive while the files are read. If the window closes meanwhile,
  // deliver finds view_ null and drops the event.
  read_page_files(std::move(*paths), [self, x, y](Json files) {
    if (!files.empty()) self->deliver(kFilesDropped, dump_json(Json{{"x", x}, {"y", y}, {"files", std::move(files)}}));
  });
}

// The choosers give the focus back to the window that opened them: a window manager would
// leave it on no window.
void GtkShellWindow::take_focus_back() {
  (void)set_focus();
  (void)webview_set_focus();
}

gboolean GtkShellWindow::on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
  auto self = static_cast<GtkShellWindow*>(data)->shared_from_this();
  // The callback's `self` keeps this object alive while the chooser is open; a window closed by
  // then makes take_focus_back fail quietly. TRUE stops WebKit from opening a chooser of its own.
  run_file_chooser(GTK_WINDOW(self->window_), request, [self] { self->take_focus_back(); });
  return TRUE;
}

gboolean GtkShellWindow::on_run_color_chooser(WebKitWebView*, WebKitColorChooserRequest* request, gpointer data) {
  auto self = static_cast<GtkShellWindow*>(data)->shared_from_this();
  run_color_chooser(GTK_WINDOW(self->window_), request, [self] { self->take_focus_back(); });
  return TRUE;
}

}  // namespace plumquill::shell::gtk
