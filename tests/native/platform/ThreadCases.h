#pragma once
// Cases of the own thread and lock types, run natively and under Wine (the Win32 side).

#include <gtest/gtest.h>

#include <vector>

#include "platform/Thread.h"

namespace deck {

TEST(Thread, LockKeepsOtherThreadsOut) {
  Mutex m;
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      Lock g(m);
      long seen = counter;  // a torn read-modify-write loses counts without the lock
      counter = seen + 1;
    }
  };
  {
    std::vector<Thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back(work);
  }  // every thread joined here
  EXPECT_EQ(counter, 4 * 20000);
}

TEST(Thread, MutexIsReentrantAndLockCanStepOut) {
  Mutex m;
  Lock outer(m);
  { Lock inner(m); }  // a critical section lets its holder in again
  outer.Release();
  ThreadEvent took;
  Thread other([&] {
    Lock g(m);  // would wait forever if Release had not let go
    took.Set();
  });
  EXPECT_TRUE(took.Wait(~0u));
  other.Join();
  outer.Acquire();
  EXPECT_FALSE(other.Running());
}

TEST(Thread, JoinOnDestructionAndOnMoveAssignment) {
  int first = 0, second = 0;
  ThreadEvent go(true);
  {
    Thread t([&] {
      go.Wait(~0u);
      first = 1;
    });
    EXPECT_TRUE(t.Running());
    go.Set();
    t = Thread([&] { second = 2; });  // waits for the first body before taking the second
    EXPECT_EQ(first, 1);
  }
  EXPECT_EQ(second, 2);
  Thread idle;
  EXPECT_FALSE(idle.Running());
  idle.Join();  // nothing to join is no fault
}

TEST(Thread, EventsResetAsAsked) {
  ThreadEvent autoReset(false), manual(true);
  EXPECT_FALSE(autoReset.Wait(0));
  autoReset.Set();
  EXPECT_TRUE(autoReset.Wait(0));
  EXPECT_FALSE(autoReset.Wait(0)) << "an auto-reset event lets one wait through";
  manual.Set();
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0)) << "a manual-reset event stays set";
  manual.Reset();
  EXPECT_FALSE(manual.Wait(0));
}

}  // namespace deck
