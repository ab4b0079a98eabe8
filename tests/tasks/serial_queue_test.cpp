/*
 * Checks that a serial queue runs jobs singly, in posting order and off the caller's thread, and
 * that destroying it waits for a started job.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "tasks/serial_queue.h"

namespace plumquill {
namespace {

TEST(SerialQueue, RunsJobsOneAtATimeInTheOrderGivenOffTheCallersThread) {
  SerialQueue queue;
  std::vector<int> ran;  // touched by the queue's thread only, until `done`
  std::atomic<int> running{0};
  bool overlapped = false;
  std::promise<std::thread::id> where;
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(queue.post([&, i] {
      // fetch_add returns the count before adding, so nonzero means another job has not yet
      // reached its fetch_sub.
      if (running.fetch_add(1) != 0) overlapped = true;
      if (i == 0) where.set_value(std::this_thread::get_id());
      ran.push_back(i);
      running.fetch_sub(1);
    }));
  // Posted last, so in an ordered queue its end means all 50 jobs are done writing.
  std::promise<void> done;
  ASSERT_TRUE(queue.post([&] { done.set_value(); }));
  done.get_future().wait();
  EXPECT_NE(where.get_future().get(), std::this_thread::get_id());
  EXPECT_FALSE(overlapped);
  std::vector<int> expected(50);
  for (int i = 0; i < 50; ++i) expected[i] = i;
  EXPECT_EQ(ran, expected);
}

TEST(SerialQueue, EndingWaitsForTheRunningJob) {
  std::atomic<int> ran{0};
  std::promise<void> started;
  std::promise<void> release;
  {
    SerialQueue queue;
    ASSERT_TRUE(queue.post([&] {
      started.set_value();
      release.get_future().wait();
      ++ran;
    }));
    ASSERT_TRUE(queue.post([&] { ++ran; }));
    started.get_future().wait();
    std::thread([&] { release.set_value(); }).detach();
  }
  // The second job may run or be dropped, so 1 and 2 both pass.
  EXPECT_GE(ran, 1) << "the job that had started ran to its end";
}

}  // namespace
}  // namespace plumquill
