#pragma once
// Handing work to the event-loop thread, which owns every window, tray and menu.
#include <functional>

namespace plumquill::shell::gtk {

// Marks the calling thread as the event-loop thread (once, at start).
void claim_main_thread();
bool on_main_thread();

// Runs `task` on the event-loop thread: at once when called there, else posted.
void invoke_on_main(std::function<void()> task);
// Always posted, even from the event-loop thread: runs on a later turn of the loop.
void post_to_main(std::function<void()> task);
// On the event-loop thread once its loop has ended: runs what is still posted.
void run_posted_work();

}  // namespace plumquill::shell::gtk
