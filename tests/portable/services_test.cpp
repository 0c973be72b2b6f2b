// The host's service and event registry, reached through the link record the
// plug-in is given, slot by slot.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/host_fixture.h"

namespace {

// The tests register small functions as services and event hooks through the link record, then
// call or notify them and check what came back. Services and hooks are plain functions with no
// pointer to the fixture, so they leave their traces in these globals, and SetUp resets them
// before each test. Names live in a registry that must refuse duplicates, keep hooks in order, and
// stay consistent when hooks remove themselves or several threads call and create services at
// once.
HostWParam gSeenW = 0;
HostLParam gSeenL = 0;
std::atomic<int> gCalls{0};
// Each hook appends its own number, so the vector shows both which hooks ran and in what order.
std::vector<int> gOrder;
HostHandle gSelfHook = nullptr;
HostResult gEchoSeenInHook = 0;

// The XOR makes the result depend on both arguments: 3 and 5 give 6, and a lost argument would
// give 5 or 3.
HostResult Echo(HostWParam wParam, HostLParam lParam) {
    gSeenW = wParam;
    gSeenL = lParam;
    ++gCalls;
    return lParam ^ static_cast<HostLParam>(wParam);
}

// The constant tells this service apart from Echo where both compete for a name.
HostResult Other(HostWParam, HostLParam) { return 2; }

// This one touches no global but the atomic counter, so several threads may run it together. Echo
// also writes plain variables and may not be used that way.
HostResult Count(HostWParam wParam, HostLParam) {
    ++gCalls;
    return static_cast<HostResult>(wParam + 1);
}

int HookA(HostWParam, HostLParam) { gOrder.push_back(1); return 0; }
int HookB(HostWParam, HostLParam) { gOrder.push_back(2); return 0; }
// Any nonzero result ends the chain, and 42 must come back from NotifyEventHooks unchanged.
int HookStop(HostWParam, HostLParam) { gOrder.push_back(3); return 42; }
int HookC(HostWParam, HostLParam) { gOrder.push_back(4); return 0; }

// Calls a service and removes its own hook while the event is being notified.
int HookSelfRemoving(HostWParam, HostLParam lParam) {
    // The number is recorded before the nested call and the unhooking, so the hook's place in the
    // order is kept whatever those two do.
    gOrder.push_back(5);
    const HostLink* link = host::LinkRecord();
    gEchoSeenInHook = link->CallService("Test/Echo", 1, lParam);
    link->UnhookEvent(gSelfHook);
    return 0;
}

class ServicesTest : public HostCoreTest {
protected:
    // The globals outlive a test, so without this reset counts and hook orders from one test would
    // run into the next.
    void SetUp() override {
        HostCoreTest::SetUp();
        link = host::LinkRecord();
        gSeenW = 0;
        gSeenL = 0;
        gCalls = 0;
        gOrder.clear();
        gSelfHook = nullptr;
        gEchoSeenInHook = 0;
    }
    const HostLink* link = nullptr;
};

TEST_F(ServicesTest, UnknownServiceIsNotFoundAndDoesNotExist) {
    EXPECT_EQ(kServiceNotFound, link->CallService("Test/Nobody", 1, 2));
    EXPECT_EQ(0, link->ServiceExists("Test/Nobody"));
    // The plug-in's own wrappers over the same slots agree.
    EXPECT_EQ(kServiceNotFound, CallHostService("Test/Nobody", 0, 0));
    EXPECT_FALSE(HostServiceExists("Test/Nobody"));
}

TEST_F(ServicesTest, ArgumentsAndResultPassThrough) {
    ASSERT_NE(nullptr, link->CreateServiceFunction("Test/Echo", Echo));
    EXPECT_NE(0, link->ServiceExists("Test/Echo"));

    // Both values lie near the ends of the pointer-wide range, so a slot that narrowed an argument
    // to 32 bits on a 64-bit build would change it. There w is 0xFFFFFFFFFFFFFFFA, l is
    // 0x8000000000000007, and their XOR is 0x7FFFFFFFFFFFFFFD.
    const HostWParam w = static_cast<HostWParam>(UINTPTR_MAX - 5);
    const HostLParam l = static_cast<HostLParam>(INTPTR_MIN + 7);
    EXPECT_EQ(l ^ static_cast<HostLParam>(w), link->CallService("Test/Echo", w, l));
    EXPECT_EQ(w, gSeenW);
    EXPECT_EQ(l, gSeenL);
    EXPECT_EQ(1, gCalls.load());
    EXPECT_EQ(1, host::ServiceCallCount("Test/Echo"));
}

TEST_F(ServicesTest, TakenNameIsRefusedAndTheFirstServiceStays) {
    ASSERT_NE(nullptr, link->CreateServiceFunction("Test/Echo", Echo));
    EXPECT_EQ(nullptr, link->CreateServiceFunction("Test/Echo", Other));
    // Echo gives 6 here; had the refused registration replaced it, Other would give 2.
    EXPECT_EQ(5 ^ 3, link->CallService("Test/Echo", 3, 5));
    // Names are compared exactly: another spelling is another service.
    EXPECT_NE(nullptr, link->CreateServiceFunction("test/echo", Other));
    EXPECT_EQ(2, link->CallService("test/echo", 0, 0));
}

TEST_F(ServicesTest, SwitchedOffServiceLooksAbsentAndComesBack) {
    ASSERT_NE(nullptr, link->CreateServiceFunction("Test/Echo", Echo));
    host::SetServiceEnabled("Test/Echo", false);
    EXPECT_EQ(0, link->ServiceExists("Test/Echo"));
    EXPECT_EQ(kServiceNotFound, link->CallService("Test/Echo", 1, 2));
    EXPECT_EQ(0, gCalls.load()) << "a switched-off service must not run";

    // Switching back on needs no second registration: the same function answers again.
    host::SetServiceEnabled("Test/Echo", true);
    EXPECT_NE(0, link->ServiceExists("Test/Echo"));
    EXPECT_EQ(1 ^ 2, link->CallService("Test/Echo", 1, 2));
    EXPECT_EQ(1, gCalls.load());
}

TEST_F(ServicesTest, HooksRunInOrderAndANonzeroHookEndsTheChain) {
    HostHandle event = link->CreateHookableEvent("Test/Event");
    ASSERT_NE(nullptr, event);
    ASSERT_NE(nullptr, link->HookEvent("Test/Event", HookA));
    ASSERT_NE(nullptr, link->HookEvent("Test/Event", HookB));
    EXPECT_EQ(0, link->NotifyEventHooks(event, 0, 0));
    EXPECT_EQ((std::vector<int>{1, 2}), gOrder);

    ASSERT_NE(nullptr, link->HookEvent("Test/Event", HookStop));
    ASSERT_NE(nullptr, link->HookEvent("Test/Event", HookC));
    // The first round left 1 and 2 behind; clearing them makes the next comparison cover the
    // second round alone.
    gOrder.clear();
    EXPECT_EQ(42, link->NotifyEventHooks(event, 0, 0));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), gOrder) << "hooks after the stopping one must not run";
}

TEST_F(ServicesTest, UnhookRemovesOnlyThatHook) {
    HostHandle event = link->CreateHookableEvent("Test/Event");
    HostHandle a = link->HookEvent("Test/Event", HookA);
    HostHandle b = link->HookEvent("Test/Event", HookB);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(2, host::HookCount("Test/Event"));

    EXPECT_EQ(0, link->UnhookEvent(a));
    EXPECT_EQ(1, host::HookCount("Test/Event"));
    EXPECT_EQ(0, link->NotifyEventHooks(event, 0, 0));
    // HookA's number is missing and HookB's is there, so the handle removed its own hook and not
    // merely one of the two.
    EXPECT_EQ((std::vector<int>{2}), gOrder);
    // The event itself is still there and can be hooked again.
    EXPECT_NE(nullptr, link->HookEvent("Test/Event", HookC));
    EXPECT_EQ(2, host::HookCount("Test/Event"));
}

TEST_F(ServicesTest, HookingAMissingEventGivesNone) {
    EXPECT_EQ(nullptr, link->HookEvent("Test/NoEvent", HookA));
    EXPECT_EQ(0, host::HookCount("Test/NoEvent"));
    // The attempt does not create the event either.
    link->CreateHookableEvent("Test/Other");
    EXPECT_EQ(nullptr, link->HookEvent("Test/NoEvent", HookA));
}

TEST_F(ServicesTest, HookMayCallServicesAndUnhookItselfWhileNotified) {
    ASSERT_NE(nullptr, link->CreateServiceFunction("Test/Echo", Echo));
    HostHandle event = link->CreateHookableEvent("Test/Event");
    // The handle has to be stored before the event is notified, because the hook reads gSelfHook
    // to remove itself.
    gSelfHook = link->HookEvent("Test/Event", HookSelfRemoving);
    ASSERT_NE(nullptr, gSelfHook);
    ASSERT_NE(nullptr, link->HookEvent("Test/Event", HookB));

    EXPECT_EQ(0, link->NotifyEventHooks(event, 0, 6));
    // The hook passes 1 and the lParam 6 it was given, so the nested call returns 7.
    EXPECT_EQ(6 ^ 1, gEchoSeenInHook);
    EXPECT_EQ((std::vector<int>{5, 2}), gOrder) << "the next hook still runs in this round";
    EXPECT_EQ(1, host::HookCount("Test/Event"));

    gOrder.clear();
    EXPECT_EQ(0, link->NotifyEventHooks(event, 0, 0));
    EXPECT_EQ((std::vector<int>{2}), gOrder);
}

TEST_F(ServicesTest, ConcurrentCallsWhileOtherServicesAreCreated) {
    ASSERT_NE(nullptr, link->CreateServiceFunction("Test/Count", Count));
    const int kCallers = 4;
    const int kCallsEach = 2000;
    const int kCreators = 2;
    const int kCreatedEach = 200;

    std::atomic<int> wrongResults{0};
    std::atomic<int> refusedCreations{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kCallers; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCallsEach; ++i) {
                // Every call gets its own argument, from 0 up to 3 * 2000 + 1999 = 7999, so a
                // result that belongs to another thread's call is noticed.
                HostWParam w = static_cast<HostWParam>(t * kCallsEach + i);
                if (link->CallService("Test/Count", w, 0) != static_cast<HostResult>(w + 1))
                    ++wrongResults;
            }
        });
    }
    for (int t = 0; t < kCreators; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCreatedEach; ++i) {
                // The thread number keeps the creators' names apart; a shared name would be
                // refused as taken and counted as a failure.
                std::string name = "Test/Made/" + std::to_string(t) + "/" + std::to_string(i);
                if (!link->CreateServiceFunction(name.c_str(), Other) ||
                    link->CallService(name.c_str(), 0, 0) != 2)
                    ++refusedCreations;
            }
        });
    }
    // The threads hold references to locals of this test, and the totals are final only once all
    // of them have ended.
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(0, wrongResults.load());
    EXPECT_EQ(0, refusedCreations.load());
    // 4 callers with 2000 calls each make 8000. The creators call Other, which leaves gCalls
    // alone.
    EXPECT_EQ(kCallers * kCallsEach, gCalls.load());
    EXPECT_EQ(kCallers * kCallsEach, host::ServiceCallCount("Test/Count"));
    // All 400 names are looked up again, so a service lost after its creator had called it would
    // show too.
    for (int t = 0; t < kCreators; ++t) {
        for (int i = 0; i < kCreatedEach; ++i) {
            std::string name = "Test/Made/" + std::to_string(t) + "/" + std::to_string(i);
            ASSERT_NE(0, link->ServiceExists(name.c_str())) << name;
        }
    }
}

}  // namespace
