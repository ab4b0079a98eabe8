#pragma once
// The one home of the program's background work: command tasks, window actions, the note
// drag, a sign-in's expiry. Each task runs on a thread of its own; stopping the runner asks
// every task to end and waits until all have, so nothing a task uses is torn down under it.
//
// A task learns of the stop through `task_stop_requested()` and `sleep_until_or_stopped`,
// which its blocking waits poll (the HTTP client's exchanges, the sign-in's accept), so a
// stop never waits for a silent peer.
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>

#include "base/result.h"

namespace plumquill {

class TaskRunner {
 public:
  TaskRunner() = default;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;
  ~TaskRunner() { stop(); }

  // Runs `task` on a thread of its own. Fails when the system gives no thread, or once
  // the runner is stopping.
  Status start(std::function<void()> task);
  // Runs `task` at `when`, unless the runner stops first.
  Status start_at(std::chrono::steady_clock::time_point when, std::function<void()> task);

  // Asks every task to stop and waits until all have ended; `start` fails from then on.
  void stop();

 private:
  struct Entry {
    std::thread thread;
    bool done = false;
  };

  std::mutex lock_;
  std::stop_source stop_;
  std::list<Entry> tasks_;
};

// True once the runner of the calling thread's task is stopping; false outside tasks.
bool task_stop_requested();

// Waits until `when`, or less when the calling thread's task is asked to stop; true when
// the time came.
bool sleep_until_or_stopped(std::chrono::steady_clock::time_point when);

}  // namespace plumquill
