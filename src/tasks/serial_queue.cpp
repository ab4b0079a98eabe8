/*
 * Runs posted jobs one at a time, in the order of posting, on a single thread that the first post
 * starts; lock_ guards the job list shared by post and run.
 */
#include "tasks/serial_queue.h"

#include <system_error>

namespace plumquill {

SerialQueue::~SerialQueue() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  wake_.notify_all();
  thread_.join();
}

Status SerialQueue::post(std::function<void()> job) {
  std::lock_guard guard(lock_);
  if (!thread_.joinable()) {
    try {
      thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    } catch (const std::system_error& e) {
      return fail(std::string("cannot start a thread: ") + e.what());
    }
  }
  jobs_.push_back(std::move(job));
  wake_.notify_one();
  return {};
}

void SerialQueue::run(std::stop_token stop) {
  std::unique_lock guard(lock_);
  // The wait also returns true on a stop while jobs remain, so the second test leaves those unrun.
  while (wake_.wait(guard, stop, [this] { return !jobs_.empty(); }) && !stop.stop_requested()) {
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    guard.unlock();
    job();
    job = nullptr;  // what the job holds goes before the next one starts
    guard.lock();
  }
}

}  // namespace plumquill
