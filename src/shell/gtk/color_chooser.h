#pragma once
// The chooser a page's colour input opens (the category manager's colours).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace plumquill::shell::gtk {

// Runs a colour chooser for `request` over `parent` and answers the request; `closed` runs
// once the chooser has gone, whether a colour was chosen, it was cancelled or the page let
// the request go.
void run_color_chooser(GtkWindow* parent, WebKitColorChooserRequest* request, std::function<void()> closed);

}  // namespace plumquill::shell::gtk
