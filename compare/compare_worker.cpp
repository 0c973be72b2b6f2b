#include "compare/compare_worker.h"

#include <process.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "compare/compare_window.h"
#include "plugin/host.h"

namespace {

// At most one compare window exists: its running flag is process-wide, so the
// worker's look at it between modules costs no call to the window system.
std::atomic<long> gRunningCompare{0};

struct Running {
    CompareJob* job;
    DWORD lastProgress;
    unsigned sideDone;          // 0 while the left side is read, 500 for the right
};

bool GoOn(void* context) {
    const CompareJob* job = static_cast<Running*>(context)->job;
    return RunningCompare() == job->run;
}

void Progress(void* context, unsigned done, unsigned total) {
    Running* running = static_cast<Running*>(context);
    DWORD now = GetTickCount();
    // The end needs no message of its own: the result sets the bar full.
    if (now - running->lastProgress < kProgressEveryMs) return;
    running->lastProgress = now;
    unsigned share = total ? static_cast<unsigned>(500ull * done / total) : 500;
    PostMessageA(running->job->window, WM_COMPAREPROGRESS, static_cast<WPARAM>(running->job->run),
                 static_cast<LPARAM>(running->sideDone + share));
}

void RunJob(CompareJob* job) {
    Running running = {job, GetTickCount(), 0};
    CompareControl control;
    control.context = &running;
    control.goOn = GoOn;
    control.progress = Progress;
    bool read = ReadSide(job->left, control, &job->leftSettings);
    running.sideDone = 500;
    read = read && ReadSide(job->right, control, &job->rightSettings);
    if (read) job->result = MergeSides(job->left, &job->leftSettings, job->right, &job->rightSettings, job->keepEqual);
    job->finished = read && GoOn(&running);
    // The window moves out what it takes; a window that is gone takes nothing.
    SendMessageA(job->window, WM_COMPAREDONE, reinterpret_cast<WPARAM>(job), 0);
    delete job;
}

const DWORD kEndWaitMs = 10000;     // a run ends within one module's read

// The thread and its queue; `busy` while the host knows of it.
struct CompareThread {
    std::mutex lock;
    std::deque<CompareJob*> jobs;
    bool busy = false;
    bool quit = false;
    HANDLE wake = nullptr;          // a run queued, or quit
    HANDLE accepted = nullptr;      // announced to the host, runs taken
    HANDLE thread = nullptr;
};

CompareThread gThread;

CompareJob* NextJob() {
    std::lock_guard<std::mutex> guard(gThread.lock);
    if (gThread.jobs.empty() || gThread.quit) {
        gThread.busy = false;
        return nullptr;
    }
    CompareJob* job = gThread.jobs.front();
    gThread.jobs.pop_front();
    return job;
}

unsigned __stdcall CompareThreadEntry(void*) {
    for (;;) {
        WaitForSingleObject(gThread.wake, INFINITE);
        {
            std::lock_guard<std::mutex> guard(gThread.lock);
            if (gThread.quit) break;
            if (gThread.jobs.empty()) continue;
            gThread.busy = true;
        }
        CallHostService("Miranda/Thread/Push", 0, 0);
        SetEvent(gThread.accepted);
        while (CompareJob* job = NextJob()) RunJob(job);
        CallHostService("Miranda/Thread/Pop", 0, 0);
    }
    std::lock_guard<std::mutex> guard(gThread.lock);
    for (CompareJob* job : gThread.jobs) delete job;
    gThread.jobs.clear();
    return 0;
}

void CloseEvents() {
    if (gThread.wake) CloseHandle(gThread.wake);
    if (gThread.accepted) CloseHandle(gThread.accepted);
    gThread.wake = gThread.accepted = nullptr;
}

bool StartThread() {
    gThread.quit = false;
    gThread.busy = false;
    gThread.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    gThread.accepted = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (gThread.wake && gThread.accepted) {
        // The runtime's start sets up its per-thread state.
        gThread.thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, CompareThreadEntry, nullptr, 0, nullptr));
    }
    if (!gThread.thread) CloseEvents();
    return gThread.thread != nullptr;
}

}  // namespace

bool QueueCompare(CompareJob* job) {
    if (!gThread.thread && !StartThread()) return false;
    bool parked;
    {
        std::lock_guard<std::mutex> guard(gThread.lock);
        gThread.jobs.push_back(job);
        parked = !gThread.busy;
    }
    if (!parked) return true;       // the thread takes it before it leaves the host
    // Announced before this returns, as a started worker is; a parked thread
    // waits for nothing from this one.
    SetEvent(gThread.wake);
    WaitForSingleObject(gThread.accepted, INFINITE);
    return true;
}

void EndCompareThread() {
    if (!gThread.thread) return;
    {
        std::lock_guard<std::mutex> guard(gThread.lock);
        gThread.quit = true;
    }
    SetEvent(gThread.wake);
    // The run under way may be sending its result to this thread.
    DWORD start = GetTickCount();
    while (MsgWaitForMultipleObjects(1, &gThread.thread, FALSE, kEndWaitMs, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1 &&
           GetTickCount() - start < kEndWaitMs) {
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    CloseHandle(gThread.thread);
    gThread.thread = nullptr;
    CloseEvents();
}

long RunningCompare() { return gRunningCompare.load(std::memory_order_acquire); }

void SetRunningCompare(long run) { gRunningCompare.store(run, std::memory_order_release); }

