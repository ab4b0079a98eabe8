#pragma once
// The picture on the clipboard (a screenshot, say), which the web view's paste event does
// not carry: the page asks for it when a paste brings nothing else.
#include <functional>

#include "base/json.h"

namespace plumquill::shell::gtk {

// Hands `done` the clipboard's picture as a page file (page_files.h), PNG preferred, or
// null when the clipboard holds none. Event-loop thread; `done` runs there too.
void read_clipboard_picture(std::function<void(Json picture)> done);

}  // namespace plumquill::shell::gtk
