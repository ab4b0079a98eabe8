#pragma once
// The chooser a page's file input opens (its attach buttons).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace plumquill::shell::gtk {

// Runs the chooser for `request` over `parent` and answers the request; `closed` runs once
// the chooser has gone, chosen or cancelled.
void run_file_chooser(GtkWindow* parent, WebKitFileChooserRequest* request, std::function<void()> closed);

}  // namespace plumquill::shell::gtk
