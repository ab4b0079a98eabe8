#include "tasks/tasks.h"

#include <condition_variable>
#include <system_error>

namespace plumquill {

namespace {

// The stop token of the runner whose task runs on this thread.
thread_local std::stop_token current_stop;

}  // namespace

Status TaskRunner::start(std::function<void()> task) {
  std::lock_guard guard(lock_);
  if (stop_.stop_requested()) return fail("the program is ending");
  // Tasks that have ended are joined here, so the list holds only running ones.
  tasks_.remove_if([](Entry& entry) {
    if (!entry.done) return false;
    entry.thread.join();
    return true;
  });
  Entry& entry = tasks_.emplace_back();
  try {
    entry.thread = std::thread([this, &entry, stop = stop_.get_token(), task = std::move(task)] {
      current_stop = stop;
      task();
      std::lock_guard done(lock_);
      entry.done = true;
    });
  } catch (const std::system_error& e) {
    tasks_.pop_back();
    return fail(std::string("cannot start a task: ") + e.what());
  }
  return {};
}

Status TaskRunner::start_at(std::chrono::steady_clock::time_point when, std::function<void()> task) {
  return start([when, task = std::move(task)] {
    if (sleep_until_or_stopped(when)) task();
  });
}

void TaskRunner::stop() {
  std::list<Entry> running;
  {
    std::lock_guard guard(lock_);
    stop_.request_stop();
    running.swap(tasks_);  // the entries stay where they are; their tasks still mark them
  }
  for (Entry& entry : running) entry.thread.join();
}

bool task_stop_requested() { return current_stop.stop_requested(); }

bool sleep_until_or_stopped(std::chrono::steady_clock::time_point when) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock guard(mutex);
  wake.wait_until(guard, current_stop, when, [] { return false; });
  return !current_stop.stop_requested();
}

}  // namespace plumquill
