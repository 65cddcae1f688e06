/*
 * Exercises the platform's events, mutexes, waits, threads and named objects, with real threads on
 * both sides of a wait. The usual path is that Start runs a closure on a platform thread,
 * AwaitBlocked holds the test until that thread is parked, the test then signals, releases or
 * terminates, and Join collects the exit code, which often carries the wait's result. Signalling
 * before the thread is parked would test a different path, and a pulse would simply be lost. The
 * blocked count is not tied to one test, so each test must end its threads before it returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/kernel/device_clock.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/threads.h"

namespace {

using namespace std::chrono_literals;

// Until the condition holds (bounded, so a fault fails instead of hanging).
bool Eventually(const std::function<bool()>& condition) {
  // Measured in host time, so the bound does not depend on the device clock.
  auto give_up = std::chrono::steady_clock::now() + 5s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(200us);
  }
  return true;
}

// Until `count` threads are parked in a platform wait (a poll never shows: it holds the wait lock).
bool AwaitBlocked(size_t count) {
  // At least, not exactly: a thread still parked from an earlier step would satisfy this too soon.
  return Eventually([&] { return kernel::BlockedThreadCount() >= count; });
}

// Moves the body to the heap because the new thread can outlive this call. The thread takes
// ownership and frees it when the body returns or is unwound. What the body captures by reference
// still belongs to the caller, who must Join before those variables go.
HANDLE Start(std::function<DWORD()> body, DWORD* thread_id = nullptr) {
  auto* owned = new std::function<DWORD()>(std::move(body));
  return CreateThread(
      nullptr, 0,
      [](LPVOID parameter) -> DWORD {
        std::unique_ptr<std::function<DWORD()>> run(
            static_cast<std::function<DWORD()>*>(parameter));
        return (*run)();
      },
      owned, 0, thread_id);
}

// Waits for the thread to end, closes its handle and gives its exit code.
DWORD Join(HANDLE thread) {
  // The limit turns a stuck thread into a test failure. The exit code has to be read before the
  // handle is closed.
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  CloseHandle(thread);
  return code;
}

TEST(Event, ResetModes) {
  for (BOOL manual : {TRUE, FALSE}) {
    SCOPED_TRACE(manual ? "manual" : "auto");
    HANDLE event = CreateEvent(nullptr, manual, TRUE, nullptr);
    ASSERT_NE(event, nullptr);
    // The event starts set. This wait uses up the signal of an auto-reset event, so the next one
    // times out; a manual-reset event stays set until ResetEvent.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(EventModify(event, EVENT_SET));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(event);
  }
  HANDLE unset = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(unset, 0), WAIT_TIMEOUT);
  // An action code that is none of the known ones is refused.
  EXPECT_FALSE(EventModify(unset, 7));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  CloseHandle(unset);
}

TEST(Event, SetWakesBlockedWaiterAndAutoResetConsumesIt) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  HANDLE waiter = Start([&] { return WaitForSingleObject(event, INFINITE); });
  ASSERT_TRUE(AwaitBlocked(1));
  SetEvent(event);
  EXPECT_EQ(Join(waiter), WAIT_OBJECT_0);
  // Releasing the waiter consumed the signal, so nothing is left for a second wait.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Event, PulseWithoutWaitersIsLost) {
  for (BOOL manual : {TRUE, FALSE}) {
    HANDLE event = CreateEvent(nullptr, manual, FALSE, nullptr);
    // The pulse reports success although nobody is waiting, and the event stays unset.
    EXPECT_TRUE(PulseEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    // A pulse also resets an event that was set.
    SetEvent(event);
    EXPECT_TRUE(EventModify(event, EVENT_PULSE));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
  }
}

TEST(Event, PulseReleasesOnlyCurrentWaiters) {
  struct Case {
    BOOL manual;
    int released;
  };
  constexpr int kWaiters = 3;
  // A pulse frees all three waiters of a manual-reset event, but just one of an auto-reset event.
  for (Case c : {Case{TRUE, kWaiters}, Case{FALSE, 1}}) {
    SCOPED_TRACE(c.manual ? "manual" : "auto");
    HANDLE event = CreateEvent(nullptr, c.manual, FALSE, nullptr);
    HANDLE quit = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> woken{0};
    std::vector<HANDLE> threads;
    for (int i = 0; i < kWaiters; ++i) {
      threads.push_back(Start([&] {
        // The quit event frees the threads that the pulse leaves behind. The index tells the two
        // apart: 0 for the pulse, 1 for quit.
        HANDLE both[2] = {event, quit};
        DWORD result = WaitForMultipleObjects(2, both, FALSE, INFINITE);
        if (result == WAIT_OBJECT_0) ++woken;
        return result;
      }));
    }
    // All the threads must be parked first, because a pulse does nothing for one that arrives
    // later.
    ASSERT_TRUE(AwaitBlocked(kWaiters));
    PulseEvent(event);
    ASSERT_TRUE(Eventually([&] { return woken == c.released; }));
    // For the auto-reset case two threads must still be parked here: 3 - 1 = 2.
    EXPECT_EQ(kernel::BlockedThreadCount(), size_t(kWaiters - c.released));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    SetEvent(quit);
    int by_quit = 0;
    for (HANDLE thread : threads) by_quit += Join(thread) == WAIT_OBJECT_0 + 1;
    // Checked again once all threads have ended, so a late extra wake-up would be caught.
    EXPECT_EQ(woken, c.released);
    EXPECT_EQ(by_quit, kWaiters - c.released);
    CloseHandle(event);
    CloseHandle(quit);
  }
}

TEST(Wait, AnyReturnsLowestSignalledIndex) {
  HANDLE events[3];
  for (HANDLE& event : events) event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
  SetEvent(events[2]);
  // Index 2 was set before index 1, so the answer 1 below shows that array position decides, not
  // the order of signalling.
  SetEvent(events[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  SetEvent(events[0]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0);
  for (HANDLE event : events) CloseHandle(event);
}

TEST(Wait, AllTakesEveryObjectAtOnce) {
  HANDLE events[2] = {CreateEvent(nullptr, FALSE, FALSE, nullptr),
                      CreateEvent(nullptr, FALSE, FALSE, nullptr)};
  SetEvent(events[0]);
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0) << "a failed wait-all took nothing";

  // The check above consumed the signal, so it is set again for the blocking half of the test.
  SetEvent(events[0]);
  HANDLE waiter = Start([&] { return WaitForMultipleObjects(2, events, TRUE, INFINITE); });
  // The waiter is now parked with one of its two events set, which shows that a wait-all does not
  // return on part of its objects.
  ASSERT_TRUE(AwaitBlocked(1));
  SetEvent(events[1]);
  EXPECT_EQ(Join(waiter), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_TIMEOUT) << "both were reset";
  for (HANDLE event : events) CloseHandle(event);
}

TEST(Wait, TimeoutsInDeviceMilliseconds) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  auto host_start = std::chrono::steady_clock::now();
  uint64_t start = device_clock::NowMs();
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
  EXPECT_GE(device_clock::NowMs() - start, 30u);
  Sleep(20);
  Sleep(0);
  // The waits of 30 and 20 ms add up to 50; the zero timeouts add nothing that is relied on.
  EXPECT_GE(device_clock::NowMs() - start, 50u);
  EXPECT_LT(std::chrono::steady_clock::now() - host_start, 1s);
  CloseHandle(event);
}

TEST(Wait, BadArgumentsFail) {
  HANDLE event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  HANDLE closed = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(closed);
  // A valid handle to an object that cannot be waited for, to tell a wrong kind of object from a
  // bad handle.
  HANDLE plain = kernel::Insert(std::make_shared<kernel::Object>(kernel::Kind::Other));
  struct Case {
    const char* what;
    std::vector<HANDLE> handles;
    BOOL wait_all;
    DWORD error;
  };
  // In the closed-handle row the first event is already set, yet the call must fail: a bad handle
  // counts even when another object could satisfy the wait. Naming a handle twice is checked for
  // wait-all.
  const Case cases[] = {
      {"null handle", {nullptr}, FALSE, ERROR_INVALID_HANDLE},
      {"closed handle", {event, closed}, FALSE, ERROR_INVALID_HANDLE},
      {"not waitable", {plain}, FALSE, ERROR_INVALID_HANDLE},
      {"no handles", {}, FALSE, ERROR_INVALID_PARAMETER},
      {"too many", std::vector<HANDLE>(MAXIMUM_WAIT_OBJECTS + 1, event), FALSE,
       ERROR_INVALID_PARAMETER},
      {"same handle twice in wait-all", {event, event}, TRUE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared so that the error read below must come from this call and not from the previous row.
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(DWORD(c.handles.size()), c.handles.data(), c.wait_all, 0),
              WAIT_FAILED);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(SetEvent(plain));
  EXPECT_FALSE(ReleaseMutex(event));
  EXPECT_FALSE(TerminateThread(event, 1));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // Same call, different error: the handle is a valid thread, but one that CreateThread did not
  // start.
  EXPECT_FALSE(TerminateThread(GetCurrentThread(), 1))
      << "the main thread has no wrapper to end it";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  CloseHandle(plain);
  CloseHandle(event);
}

TEST(Mutex, RecursiveOwnership) {
  HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // owner: count 2
  // Each try needs a fresh thread, because the owner's own wait would succeed and raise the count.
  // A zero timeout makes it a test of ownership that cannot block.
  auto other_try = [&] { return Join(Start([&] { return WaitForSingleObject(mutex, 0); })); };
  EXPECT_EQ(other_try(), WAIT_TIMEOUT);
  // The last error belongs to a thread, so the stranger must read it itself and pass it back as
  // its exit code.
  HANDLE stranger = Start([&] { return DWORD(ReleaseMutex(mutex) ? 0 : GetLastError()); });
  EXPECT_EQ(Join(stranger), DWORD(ERROR_NOT_OWNER));
  // The count goes from 2 to 1 here and to 0 at the next release; a third release then fails
  // because nobody owns the mutex.
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(other_try(), WAIT_TIMEOUT) << "still held once";
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));
  // The taker must release before it ends, or the wait below would report an abandoned mutex.
  HANDLE taker = Start([&] {
    return WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0 && ReleaseMutex(mutex) ? 0u : 1u;
  });
  EXPECT_EQ(Join(taker), 0u);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "released, so not abandoned";
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

TEST(Mutex, BlocksOtherThreadsUntilReleased) {
  // The test thread owns the mutex from creation, so the waiter cannot get through until the
  // release below.
  HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
  HANDLE waiter = Start([&] {
    DWORD result = WaitForSingleObject(mutex, INFINITE);
    ReleaseMutex(mutex);
    return result;
  });
  ASSERT_TRUE(AwaitBlocked(1));
  ReleaseMutex(mutex);
  EXPECT_EQ(Join(waiter), WAIT_OBJECT_0);
  CloseHandle(mutex);
}

TEST(Mutex, AbandonedWhenTheOwnerEnds) {
  enum class End { Returns, HostThreadReturns, Terminated };
  // Ownership must be given up however the owner ends: by returning from a platform thread, by
  // returning from a std::thread that the platform did not create, or by termination inside a
  // wait.
  for (End end : {End::Returns, End::HostThreadReturns, End::Terminated}) {
    SCOPED_TRACE(int(end));
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    auto take = [&] { return WaitForSingleObject(mutex, 0); };
    if (end == End::Returns) {
      EXPECT_EQ(Join(Start(take)), WAIT_OBJECT_0);
    } else if (end == End::HostThreadReturns) {
      std::thread(take).join();
    } else {
      HANDLE owner = Start([&] {
        take();
        return WaitForSingleObject(never, INFINITE);
      });
      // The owner takes the mutex before it parks, so a blocked thread here means the mutex is
      // held.
      ASSERT_TRUE(AwaitBlocked(1));
      TerminateThread(owner, 5);
      EXPECT_EQ(Join(owner), 5u);
    }
    // The mutex sits at index 1 so that the result must carry both facts: abandoned, and which
    // object.
    HANDLE both[2] = {never, mutex};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 1000), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(mutex)) << "the abandoned mutex now belongs to the waiter";
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "reported once";
    ReleaseMutex(mutex);
    CloseHandle(never);
    CloseHandle(mutex);
  }
}

TEST(Mutex, BlockedWaiterLearnsOfAbandonment) {
  HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE owner = Start([&] {
    WaitForSingleObject(mutex, 0);
    return WaitForSingleObject(go, INFINITE);
  });
  ASSERT_TRUE(AwaitBlocked(1));
  HANDLE waiter = Start([&] {
    DWORD result = WaitForSingleObject(mutex, INFINITE);
    ReleaseMutex(mutex);
    return result;
  });
  // One thread is parked on the go event and one on the mutex. Without this the waiter might
  // arrive after the owner's end and find the mutex already abandoned, which is not the case under
  // test.
  ASSERT_TRUE(AwaitBlocked(2));
  SetEvent(go);
  EXPECT_EQ(Join(owner), WAIT_OBJECT_0);
  EXPECT_EQ(Join(waiter), WAIT_ABANDONED_0);
  CloseHandle(go);
  CloseHandle(mutex);
}

TEST(Thread, HandleSignalledWithExitCode) {
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  std::atomic<DWORD> id_inside{0};
  DWORD id = 0;
  HANDLE thread = Start(
      [&] {
        id_inside = GetCurrentThreadId();
        WaitForSingleObject(go, INFINITE);
        return DWORD(42);
      },
      &id);
  ASSERT_NE(thread, nullptr);
  // The thread has stored its id and is parked, so it is certainly still running for the checks
  // that follow.
  ASSERT_TRUE(AwaitBlocked(1));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetThreadPriority(thread, 3));
  EXPECT_TRUE(CeSetThreadPriority(thread, 251));
  SetEvent(go);
  EXPECT_EQ(Join(thread), 42u);
  // Read after Join, so the thread's store has certainly happened.
  EXPECT_EQ(id_inside, id);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_NE(id, 0u);
  // Also works for the test's own thread, which the platform did not start.
  EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  CloseHandle(go);
}

TEST(Thread, CreateRejectsBadArguments) {
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  auto body = [](LPVOID) -> DWORD { return 0; };
  EXPECT_EQ(CreateThread(nullptr, 0, body, nullptr, 4 /* suspended: not supported */, nullptr),
            nullptr);
}

TEST(Thread, TerminateEndsBlockedThreadAndUnwindsIt) {
  struct Case {
    const char* what;
    std::function<void(HANDLE never)> block;
  };
  // Each row blocks by a different route, with and without a deadline, since termination has to
  // reach the thread in all of them.
  const Case cases[] = {
      {"wait", [](HANDLE never) { WaitForSingleObject(never, INFINITE); }},
      {"wait with timeout", [](HANDLE never) { WaitForMultipleObjects(1, &never, TRUE, 100000); }},
      {"sleep", [](HANDLE) { Sleep(100000); }},
      {"sleep forever", [](HANDLE) { Sleep(INFINITE); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> unwound{false};
    std::atomic<bool> went_on{false};
    HANDLE thread = Start([&] {
      // A shared_ptr runs its deleter even for a null pointer, so this flag is set when the
      // thread's stack unwinds.
      std::shared_ptr<void> guard(nullptr, [&](void*) { unwound = true; });
      c.block(never);
      went_on = true;
      return DWORD(0);
    });
    ASSERT_TRUE(AwaitBlocked(1));
    EXPECT_TRUE(TerminateThread(thread, 0xFFFFFFFF));
    // The code comes from TerminateThread, not from the 0 that the body would have returned.
    EXPECT_EQ(Join(thread), 0xFFFFFFFFu);
    EXPECT_TRUE(unwound);
    EXPECT_FALSE(went_on);
    CloseHandle(never);
  }
}

TEST(Thread, TerminateTakesEffectAtTheNextWait) {
  std::atomic<bool> terminated{false};
  std::atomic<int> stage{0};
  // The loop uses only host calls, so the thread keeps running although it is already marked for
  // termination.
  HANDLE thread = Start([&] {
    while (!terminated) std::this_thread::yield();
    stage = 1;  // platform code that does not wait runs on
    // Even a zero sleep acts on the pending termination, so stage stays at 1.
    Sleep(0);
    stage = 2;
    return DWORD(0);
  });
  EXPECT_TRUE(TerminateThread(thread, 9));
  // The second call succeeds but does not replace the 9.
  EXPECT_TRUE(TerminateThread(thread, 10)) << "the first code stays";
  // Set only after both calls, so the thread cannot reach its Sleep and end before them.
  terminated = true;
  EXPECT_EQ(Join(thread), 9u);
  EXPECT_EQ(stage, 1);
}

TEST(Thread, TerminateAfterTheEndChangesNothing) {
  HANDLE thread = Start([] { return DWORD(7); });
  // Waits without Join, because Join would close the handle that the next call needs.
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(TerminateThread(thread, 1));
  EXPECT_EQ(Join(thread), 7u);
}

TEST(Named, SameNameOpensTheSameObject) {
  // Plants a stale error, so the next check proves that creating a new object resets it to
  // success.
  SetLastError(ERROR_ALREADY_EXISTS);
  HANDLE first = CreateEvent(nullptr, TRUE, FALSE, u"VarnelTestEvent");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  // Asks for an auto-reset event that starts set. Both wishes are ignored, because the name
  // already belongs to a manual-reset event that is unset.
  HANDLE second = CreateEvent(nullptr, FALSE, TRUE, u"VarnelTestEvent");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT) << "the existing event keeps its state";
  SetEvent(second);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  // The second successful wait is the proof: an auto-reset event would have timed out.
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0) << "and stays manual-reset";

  // Events and mutexes share one set of names, so a name in use by another kind of object is an
  // error.
  EXPECT_EQ(CreateMutex(nullptr, FALSE, u"VarnelTestEvent"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  HANDLE other = CreateEvent(nullptr, TRUE, FALSE, u"varneltestevent");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << "names are case-sensitive";
  CloseHandle(other);

  // Both handles must go before the name is free; with one left open, the next creation would open
  // the old event again.
  CloseHandle(first);
  CloseHandle(second);
  HANDLE again = CreateEvent(nullptr, TRUE, FALSE, u"VarnelTestEvent");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS)) << "the name was freed with its last handle";
  CloseHandle(again);
}

TEST(Named, ExistingMutexIsOpenedWithoutTakingIt) {
  HANDLE mine = CreateMutex(nullptr, TRUE, u"VarnelTestMutex");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  HANDLE theirs = Start([] {
    // Asks for initial ownership, which counts only when the mutex is newly created.
    HANDLE mutex = CreateMutex(nullptr, TRUE, u"VarnelTestMutex");
    // Read at once, because the failing ReleaseMutex below sets an error of its own.
    DWORD existed = GetLastError();
    bool owns = ReleaseMutex(mutex);
    CloseHandle(mutex);
    return existed == ERROR_ALREADY_EXISTS && !owns ? 0u : 1u;
  });
  EXPECT_EQ(Join(theirs), 0u);
  // Succeeds only if the first thread still owns the mutex after the other one opened and closed
  // it.
  EXPECT_TRUE(ReleaseMutex(mine));
  CloseHandle(mine);
}

}  // namespace
