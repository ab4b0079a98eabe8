/*
 * Declares the GTK side of a page window: calls from the app go in through the overridden methods,
 * and signals come back through the static callbacks, which get the object as their last argument.
 * An object begins without widgets, gains them in create() and loses them in destroyed(), yet may
 * live on as long as someone holds a handle. window_ being null is how methods recognise a closed
 * window. loaded_ and pending_ together decide whether an event goes to the page or waits.
 */
#pragma once
// One window and its web view. The handle may be used from any thread; the widgets
// are touched only on the event-loop thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/engine.h"
#include "shell/gtk/window_move.h"
#include "shell/shell.h"

namespace plumquill::shell::gtk {

class GtkShellApp;

// Must be owned by a shared_ptr before create() is called, because calls and callbacks use
// shared_from_this().
class GtkShellWindow final : public PageWindow, public std::enable_shared_from_this<GtkShellWindow> {
 public:
  // Makes no widgets; until create() succeeds the window counts as closed.
  GtkShellWindow(GtkShellApp& app, WindowConfig config);

  // Builds the hidden window and its view (related to `related` when given) and
  // starts loading the page. Event-loop thread.
  Status create(WebKitWebView* related);

  const std::string& label() const override { return config_.label; }
  Status show() override;
  Status hide() override;
  Status close() override;
  Status set_focus() override;
  Status webview_set_focus() override;
  Status notify_webview_parent_moved() override;
  Status set_size(PhysicalSize size) override;
  Status set_position(PhysicalPosition position) override;
  Result<bool> is_visible() override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<PhysicalPosition> outer_position() override;
  Result<PhysicalSize> outer_size() override;

  Status start_dragging() override;
  Status set_title(const std::string& title) override;
  // The result is false when the event was held or dropped, and `handled` is then never called.
  bool deliver(const std::string& event, const PagePayloadHandle& payload, std::function<void()> handled) override;
  // Event-loop thread only. Hands an event to this window's page alone.
  void deliver(const std::string& event, const std::string& payload_json);
  // Null before create() and after the window is destroyed, as is web_view().
  GtkWidget* widget() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

 private:
  Status on_window(const char* what, std::function<Status()> action);
  // An event waiting for the page. It has no place for a `handled` callback, so held events are
  // sent without one.
  struct HeldEvent {
    std::string event;
    PagePayloadHandle payload;
  };
  void page_loaded();
  void page_unloaded() { loaded_ = false; }
  void configured();
  void destroyed();
  double scale() const;

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer self);
  static gboolean on_user_message(WebKitWebView*, WebKitUserMessage*, gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer self);
  static void on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint,
                                    gpointer self);
  static gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest*, gpointer self);
  static gboolean on_run_color_chooser(WebKitWebView*, WebKitColorChooserRequest*, gpointer self);
  void take_focus_back();

  // A plain reference: the app must outlive every handle still in use.
  GtkShellApp& app_;
  // Const, so label() can be read from any thread without a lock. The title in it stays the
  // initial one after set_title.
  const WindowConfig config_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // The one reference this class owns itself, released in destroyed() or when create() fails.
  WebKitUserContentManager* content_ = nullptr;
  bool loaded_ = false;
  std::vector<HeldEvent> pending_;  // until the page has loaded
  // The last values reported to page and app; empty until the first configure event.
  std::optional<PhysicalPosition> last_position_;
  std::optional<PhysicalSize> last_size_;
  std::optional<PhysicalPosition> file_drag_point_;  // where files from another program are over the view
  WindowMove move_;
};

}  // namespace plumquill::shell::gtk
