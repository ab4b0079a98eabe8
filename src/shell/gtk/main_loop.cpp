#include "shell/gtk/main_loop.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace plumquill::shell::gtk {

namespace {

std::atomic<std::thread::id> main_thread_id;
std::atomic<std::size_t> posted_tasks{0};

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
  --posted_tasks;
}

}  // namespace

void claim_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return main_thread_id.load() == std::this_thread::get_id(); }

void invoke_on_main(std::function<void()> task) {
  if (on_main_thread())
    task();
  else
    post_to_main(std::move(task));
}

// An idle source on the default context: GLib's invoke would run the task on the
// calling thread whenever the loop is not holding the context (before it starts).
void post_to_main(std::function<void()> task) {
  ++posted_tasks;
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)), delete_task);
}

void run_posted_work() {
  while (posted_tasks > 0) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace plumquill::shell::gtk
