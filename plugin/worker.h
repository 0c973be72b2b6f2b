// The one way the plug-in starts a worker thread: the host knows of the thread
// for its whole run, and StartWorker returns only once the thread has taken
// its arguments, so the caller may pass values that live on its own stack.
#pragma once

#include <cstdint>

typedef void (*WorkerFunction)(uintptr_t argument);

// The new thread's handle, or -1 when no thread could be started.
uintptr_t StartWorker(WorkerFunction function, unsigned stackSize, uintptr_t argument);

// Waits, answering this thread's messages, until every worker started here has
// ended; false when some still run after the time given.
bool WaitForWorkers(unsigned milliseconds);
