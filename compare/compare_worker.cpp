#include "compare/compare_worker.h"

#include <atomic>

#include "compare/compare_window.h"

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

}  // namespace

long RunningCompare() { return gRunningCompare.load(std::memory_order_acquire); }

void SetRunningCompare(long run) { gRunningCompare.store(run, std::memory_order_release); }

void CompareWorker(uintptr_t argument) {
    CompareJob* job = reinterpret_cast<CompareJob*>(argument);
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
