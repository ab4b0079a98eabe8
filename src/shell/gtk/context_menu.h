#pragma once
// The web view's own context menu. A page of the program is no web page to go back, forward,
// stop or reload, nor has it links or pictures to open elsewhere: the menu keeps only the
// editing items of a text box or a selection (cut, copy, paste, delete, select all, emoji,
// input methods, spelling), labelled in the page's language where the program has the words,
// and a menu left with no item does not open.
#include <webkit2/webkit2.h>

namespace plumquill::shell::gtk {

// Reworks `menu` as above; true when it is left empty and must not open. The page's language
// ("ko", "en", "ja", "zh-Hans") comes with the menu as its user data, a string the page
// extension sets; without it, or for another language, WebKit's labels stay.
bool keep_editing_items(WebKitContextMenu* menu);

}  // namespace plumquill::shell::gtk
