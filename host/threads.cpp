// The registry of running plug-in threads: a thread announces itself with
// "Miranda/Thread/Push" and leaves with "Miranda/Thread/Pop"; at exit the host
// waits, with a limit, until none is left.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "host/host_services.h"
#include "host/services.h"

namespace host {
namespace {

std::mutex gLock;
std::condition_variable gChanged;
int gRunning = 0;
long gPushes = 0;
long gPops = 0;

HostResult Push(HostWParam, HostLParam) {
    std::lock_guard<std::mutex> guard(gLock);
    ++gRunning;
    ++gPushes;
    return 0;
}

HostResult Pop(HostWParam, HostLParam) {
    {
        std::lock_guard<std::mutex> guard(gLock);
        if (gRunning > 0) --gRunning;
        ++gPops;
    }
    gChanged.notify_all();
    return 0;
}

}  // namespace

void RegisterThreadServices() {
    MakeService("Miranda/Thread/Push", Push);
    MakeService("Miranda/Thread/Pop", Pop);
}

int RunningPluginThreads() {
    std::lock_guard<std::mutex> guard(gLock);
    return gRunning;
}

long PluginThreadPushes() {
    std::lock_guard<std::mutex> guard(gLock);
    return gPushes;
}

long PluginThreadPops() {
    std::lock_guard<std::mutex> guard(gLock);
    return gPops;
}

bool WaitForPluginThreads(unsigned milliseconds) {
    std::unique_lock<std::mutex> lock(gLock);
    return gChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                             [] { return gRunning == 0; });
}

void ResetPluginThreads() {
    std::lock_guard<std::mutex> guard(gLock);
    gRunning = 0;
    gPushes = 0;
    gPops = 0;
}

}  // namespace host
