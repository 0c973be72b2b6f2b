// Worker threads: announced to the host for their whole run, started only
// once they hold their arguments.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

#include "host/app.h"
#include "plugin/worker.h"
#include "tests/support/host_fixture.h"

namespace {

// Checks that StartWorker registers a thread with the host before it returns and removes it once
// the work ends, even by an exception. A worker running Observe records the host's counters
// through gObservation and then blocks on the release event, so a test can inspect the counters
// while the worker is still busy. Tests using Observe set gObservation before starting, then
// signal release and wait for the pops before closing the events.
class WorkerTest : public HostCoreTest {};

// What a worker saw, filled in by the worker itself.
struct Observation {
    HANDLE release;             // the worker waits for this before it ends
    HANDLE done;
    // -1 means that no worker has written yet, which keeps a missing observation apart from a real
    // count of 0.
    std::atomic<long> pushesSeen{-1};
    std::atomic<long> popsSeen{-1};
    std::atomic<uintptr_t> argumentSeen{0};
};

// A worker gets a single integer, which the tests need for the value they check, so the
// observation reaches it through this global.
Observation* gObservation = nullptr;

void Observe(uintptr_t argument) {
    gObservation->argumentSeen = argument;
    gObservation->pushesSeen = host::PluginThreadPushes();
    gObservation->popsSeen = host::PluginThreadPops();
    WaitForSingleObject(gObservation->release, 5000);
    SetEvent(gObservation->done);
}

void Throw(uintptr_t) { throw std::runtime_error("worker failed"); }

// The pop follows the work function's return, so the done event alone does not prove that it was
// made.
bool WaitForPops(long pops) {
    return host::PumpUntil([&] { return host::PluginThreadPops() >= pops; }, 5000);
}

// Starts a worker from a frame that is gone, and overwritten, when it runs.
__attribute__((noinline)) void StartFromShortLivedFrame(uintptr_t argument) {
    volatile char padding[256];
    memset(const_cast<char*>(padding), 0x11, sizeof padding);
    StartWorker(Observe, 0, argument);
}

// The volatile array and noinline make the compiler really write over the stack that the starter's
// frame used.
__attribute__((noinline)) void ScribbleOverStack() {
    volatile char junk[4096];
    memset(const_cast<char*>(junk), 0xCD, sizeof junk);
}

}  // namespace

TEST_F(WorkerTest, PushIsMadeBeforeStartReturnsAndPopWhenTheWorkEnds) {
    Observation seen;
    seen.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    seen.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    gObservation = &seen;

    uintptr_t thread = StartWorker(Observe, 0, 42);
    EXPECT_NE(thread, static_cast<uintptr_t>(-1));
    EXPECT_EQ(host::PluginThreadPushes(), 1);      // registered before we got here
    EXPECT_EQ(host::RunningPluginThreads(), 1);
    EXPECT_EQ(host::PluginThreadPops(), 0);

    SetEvent(seen.release);
    ASSERT_EQ(WaitForSingleObject(seen.done, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(WaitForPops(1));
    EXPECT_EQ(seen.argumentSeen.load(), 42u);
    EXPECT_EQ(seen.pushesSeen.load(), 1);
    EXPECT_EQ(seen.popsSeen.load(), 0);            // still registered while it worked
    EXPECT_EQ(host::RunningPluginThreads(), 0);
    CloseHandle(seen.release);
    CloseHandle(seen.done);
}

TEST_F(WorkerTest, PopIsMadeWhenTheWorkThrows) {
    StartWorker(Throw, 0, 0);
    // An exception leaving a thread's function would end the whole program, so getting here also
    // shows that it was caught.
    ASSERT_TRUE(WaitForPops(1));
    EXPECT_EQ(host::PluginThreadPushes(), 1);
    EXPECT_EQ(host::RunningPluginThreads(), 0);
}

TEST_F(WorkerTest, TwoWorkersEachPairTheirCalls) {
    Observation seen;
    // Manual reset matters here: one SetEvent has to let both workers pass, where an auto-reset
    // event would free only one.
    seen.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    seen.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    gObservation = &seen;

    // Both workers write to the same observation, so only the host's totals are checked, not what
    // each one saw.
    StartWorker(Observe, 0, 1);
    StartWorker(Observe, 0, 2);
    EXPECT_EQ(host::PluginThreadPushes(), 2);
    EXPECT_EQ(host::RunningPluginThreads(), 2);
    SetEvent(seen.release);
    ASSERT_TRUE(WaitForPops(2));
    EXPECT_EQ(host::RunningPluginThreads(), 0);
    EXPECT_EQ(host::PluginThreadPushes(), 2);
    EXPECT_EQ(host::PluginThreadPops(), 2);
    CloseHandle(seen.release);
    CloseHandle(seen.done);
}

TEST_F(WorkerTest, StarterMayReturnAtOnceAndItsStackBeReused) {
    Observation seen;
    seen.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    seen.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    gObservation = &seen;

    StartFromShortLivedFrame(0xC0FFEE);
    ScribbleOverStack();            // the start record lived here
    SetEvent(seen.release);
    ASSERT_EQ(WaitForSingleObject(seen.done, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(WaitForPops(1));
    // Any of the 0x11 or 0xCD filling in the argument would mean that the worker read it from the
    // starter's dead frame.
    EXPECT_EQ(seen.argumentSeen.load(), 0xC0FFEEu);
    CloseHandle(seen.release);
    CloseHandle(seen.done);
}
