#include "tasks/tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace plumquill {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(TaskRunner, RunsTasksAndTheirTimedStarts) {
  TaskRunner runner;
  std::promise<bool> ran, timed;
  ASSERT_TRUE(runner.start([&] { ran.set_value(task_stop_requested()); }));
  ASSERT_TRUE(runner.start_at(Clock::now() + 20ms, [&] { timed.set_value(true); }));
  EXPECT_FALSE(ran.get_future().get());
  EXPECT_TRUE(timed.get_future().get());
  EXPECT_FALSE(task_stop_requested());  // outside any task
}

// Stopping wakes a task out of its wait and waits for it to end; a timed start that
// was not due yet never runs, and nothing starts afterwards.
TEST(TaskRunner, StopEndsWaitingTasksAndRefusesNewOnes) {
  std::atomic<int> woken{0};
  std::atomic<bool> late_ran{false};
  TaskRunner runner;
  std::promise<void> waiting;
  ASSERT_TRUE(runner.start([&] {
    waiting.set_value();
    if (!sleep_until_or_stopped(Clock::now() + 1h)) ++woken;
  }));
  ASSERT_TRUE(runner.start([&] {
    while (!task_stop_requested()) std::this_thread::sleep_for(1ms);
    ++woken;
  }));
  ASSERT_TRUE(runner.start_at(Clock::now() + 1h, [&] { late_ran = true; }));
  waiting.get_future().wait();
  runner.stop();
  EXPECT_EQ(woken, 2);
  EXPECT_FALSE(late_ran);
  EXPECT_FALSE(runner.start([] {}));
}

// Many short tasks, each joined once it has ended: none is lost or joined twice.
TEST(TaskRunner, ManyShortTasks) {
  std::atomic<int> done{0};
  {
    TaskRunner runner;
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(runner.start([&] { ++done; }));
  }
  EXPECT_EQ(done, 200);
}

}  // namespace
}  // namespace plumquill
