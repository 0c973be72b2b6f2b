#include "plugin/worker.h"

#include <process.h>
#include <windows.h>

#include <atomic>

#include "plugin/host.h"

namespace {

// Workers started and not yet ended.
std::atomic<long> gRunningWorkers{0};

// Lives on StartWorker's stack until the new thread signals its event.
struct WorkerStart {
    HANDLE event;
    WorkerFunction function;
    uintptr_t argument;
};

// Pops the thread's registration however the work is left.
struct PopOnExit {
    ~PopOnExit() {
        CallHostService("Miranda/Thread/Pop", 0, 0);
        --gRunningWorkers;
    }
};

void RunGuarded(WorkerFunction function, uintptr_t argument) {
    PopOnExit pop;
    try {
        function(argument);
    } catch (...) {
        // A failed worker simply ends; the registration is still removed.
    }
}

void __cdecl WorkerEntry(void* parameter) {
    WorkerStart* start = static_cast<WorkerStart*>(parameter);
    WorkerFunction function = start->function;
    uintptr_t argument = start->argument;
    CallHostService("Miranda/Thread/Push", 0, 0);
    SetEvent(start->event);     // from here on the record may be gone
    RunGuarded(function, argument);
}

}  // namespace

uintptr_t StartWorker(WorkerFunction function, unsigned stackSize, uintptr_t argument) {
    const uintptr_t kNoThread = static_cast<uintptr_t>(-1);
    WorkerStart start;
    start.event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!start.event) return kNoThread;     // without the event the record could not be waited for
    start.function = function;
    start.argument = argument;
    // The runtime's start sets up its per-thread state and closes the thread's
    // handle itself when the thread ends.
    ++gRunningWorkers;
    uintptr_t thread = _beginthread(WorkerEntry, stackSize, &start);
    if (thread != kNoThread) {
        WaitForSingleObject(start.event, INFINITE);
    } else {
        --gRunningWorkers;
    }
    CloseHandle(start.event);
    return thread;
}

bool WaitForWorkers(unsigned milliseconds) {
    DWORD start = GetTickCount();
    while (gRunningWorkers.load() > 0) {
        DWORD waited = GetTickCount() - start;
        if (waited >= milliseconds) return false;
        // A worker may be waiting for this thread to answer a message it sent.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}
