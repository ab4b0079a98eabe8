#pragma once
// What the program and its page extension (page_extension/, which WebKit loads into the
// web process) agree on, and how a message's text crosses between them.
#include <gio/gunixfdlist.h>
#include <glib.h>

#include <cstddef>

namespace plumquill::shell::gtk {

// The folder beside the program in a build folder that holds the page extension (installed,
// it is where the install rule puts it: PLUMQUILL_INSTALLED_PAGE_EXTENSION).
inline constexpr char kPageExtensionFolder[] = "plumquill-web-extensions";
// The name of a page's message and of its reply. Each carries one file: its JSON text.
inline constexpr char kPageMessage[] = "plumquill-message";
// The name of an event the program hands a page, and of the page's reply once it has run the
// event's handlers. The event carries its name and the serial number of its payload ("(st)":
// every window is handed the same payload, under the same number) and one file: the
// payload's JSON text, UTF-8, then a NUL.
inline constexpr char kPageEvent[] = "plumquill-event";
// The function the extension gives the embedded page's top frame (see bridge_script).
inline constexpr char kPageSendFunction[] = "__plumquillSend";

// A message's text crosses as a sealed memory file: written once by its sender, then
// neither written to nor resized, so the receiver reads it where it lies. A whole note
// store handed to WebKit's own channel took tens of milliseconds to cross, on the program's
// event loop and for each window; a file is written in one or two, once.
//
// A new sealed file holding `size` bytes at `data`, and a NUL after them when `nul_after`;
// -1 with errno set when none could be made.
int sealed_text_file(const void* data, std::size_t size, bool nul_after);
// The bytes of the one sealed file a message carries, mapped where they lie (unmapped when
// the last reference goes); null when `files` holds anything else.
GBytes* map_sealed_text_file(GUnixFDList* files);

}  // namespace plumquill::shell::gtk
