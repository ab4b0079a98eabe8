#pragma once
// Jobs run one at a time, in the order they were given, on one thread of the queue's own
// (started with the first job). For work that must keep its order but not hold up the
// caller: the storage commands, the reading of large page messages.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "base/result.h"

namespace plumquill {

class SerialQueue {
 public:
  SerialQueue() = default;
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;
  // Ends the thread after the job it is running; jobs not started are dropped.
  ~SerialQueue();

  // Fails only when the system gives no thread for the first job.
  Status post(std::function<void()> job);

 private:
  void run(std::stop_token stop);

  std::mutex lock_;
  std::condition_variable_any wake_;
  std::deque<std::function<void()>> jobs_;
  std::jthread thread_;
};

}  // namespace plumquill
