/*
 * Keeps named services and events in tables under one lock and runs the handlers registered in
 * them. A call or notification finds its target under gLock, copies what it needs, releases the
 * lock and only then enters the handler, so a handler can register, remove or call again without a
 * deadlock. The handles given out are the addresses of the stored objects, and they are matched
 * against the tables before anything is read through them. Switched-off names and faults are kept
 * by name, apart from the services, and are consulted at each call.
 */
#include "host/services.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace host {
namespace {

struct Service {
    std::string name;
    HostServiceFn function;
    std::atomic<long> calls{0};
    HostResult outOfMemory = kServiceNotFound;   // the result when memory runs out in a call
};

struct Event;

// Either function is set, or it is null and window and message say where to deliver. The event
// owns the hook; the pointer back lets UnhookEvent reach the list it must leave.
struct Hook {
    Event* event;
    HostHookFn function;
    void* window;
    unsigned message;
};

struct Event {
    std::string name;
    std::vector<Hook*> hooks;
};

// Every table below is guarded by gLock; handlers run after it is released.
std::mutex gLock;
// The objects sit behind unique_ptr, so an address given out as a handle stays the same while
// other entries come and go. The std::less<> comparison lets a plain C string be looked up without
// building a std::string.
std::map<std::string, std::unique_ptr<Service>, std::less<>> gServices;
std::set<std::string, std::less<>> gSwitchedOff;
std::map<std::string, std::unique_ptr<Event>, std::less<>> gEvents;
// Holds the hooks of all events, so a handle can be checked by its address alone.
std::set<Hook*> gHooks;
std::atomic<MessageSender> gSender{nullptr};

struct Fault {
    HostResult result;
    long firstCall;
    bool onlyThatCall;
    long calls;         // since the fault was set
    long failures;
};
std::map<std::string, Fault, std::less<>> gFaults;

// Counts the call; true when this one is to fail.
bool FailsNow(const char* name) {
    auto it = gFaults.find(name);
    if (it == gFaults.end()) return false;
    Fault& fault = it->second;
    ++fault.calls;
    // With firstCall 3, onlyThatCall fails the third call alone; without it the third, fourth and
    // later calls all fail. The count was raised just before, so the first call is number 1.
    bool fails = fault.onlyThatCall ? fault.calls == fault.firstCall : fault.calls >= fault.firstCall;
    if (fails) ++fault.failures;
    return fails;
}

Service* FindEnabledService(const char* name) {
    if (!name || gSwitchedOff.count(name)) return nullptr;
    auto it = gServices.find(name);
    return it == gServices.end() ? nullptr : it->second.get();
}

// The caller holds gLock. Each hook leaves gHooks before it is deleted, so its handle is no longer
// recognised; the event itself stays.
void DeleteHooksOf(Event* event) {
    for (Hook* hook : event->hooks) {
        gHooks.erase(hook);
        delete hook;
    }
    event->hooks.clear();
}

// An exception must not cross between the host and a plug-in: a lack of
// memory in a call ends that call only, and is told on standard error.
void ReportOutOfMemory(const char* what, const char* name) {
    fprintf(stderr, "korvane-host: not enough memory in the %s %s; it failed\n", what, name ? name : "");
}

int RunHook(const Hook& hook, HostWParam wParam, HostLParam lParam) {
    try {
        return hook.function(wParam, lParam);
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory("hook of the event", hook.event->name.c_str());
        // Zero lets the chain go on to the next hook.
        return 0;
    }
}

// Runs the hooks of a copy taken under the lock.
int RunHooks(const std::vector<Hook>& hooks, HostWParam wParam, HostLParam lParam) {
    for (const Hook& hook : hooks) {
        int result = 0;
        if (hook.function) {
            result = RunHook(hook, wParam, lParam);
        } else if (MessageSender sender = gSender.load()) {
            // The sender's result is dropped, so a message hook never ends the chain. With no
            // sender set, the hook is passed over.
            sender(hook.window, hook.message, wParam, lParam);
        }
        if (result != 0) return result;
    }
    return 0;
}

// The hooks are copied by value, so hooking or unhooking during a notification changes only later
// ones: a hook removed midway is still run from the copy. The caller holds gLock.
std::vector<Hook> CopyHooks(const Event* event) {
    std::vector<Hook> copy;
    copy.reserve(event->hooks.size());
    for (const Hook* hook : event->hooks) copy.push_back(*hook);
    return copy;
}

HostHandle AddHook(const char* name, HostHookFn function, void* window, unsigned message) {
    if (!name) return nullptr;
    std::lock_guard<std::mutex> guard(gLock);
    auto it = gEvents.find(name);
    if (it == gEvents.end()) return nullptr;
    Hook* hook = new Hook{it->second.get(), function, window, message};
    it->second->hooks.push_back(hook);
    gHooks.insert(hook);
    return hook;
}

// Transient services are ordinary services here: nothing unloads them early.
HostHandle CreateTransient(const char* name, HostServiceFn service) {
    return MakeService(name, service);
}

int LinkNotify(HostHandle event, HostWParam wParam, HostLParam lParam) {
    return NotifyEvent(event, wParam, lParam);
}

// The entries are matched to the fields of HostLink by position, so their order must follow its
// declaration.
const HostLink kLink = {
    MakeEvent,       RemoveEvent, LinkNotify,  HookEvent,
    HookEventMessage,  UnhookEvent,  MakeService, CreateTransient,
    RemoveService, CallService, ServiceExists,
};

}  // namespace

HostHandle MakeService(const char* name, HostServiceFn service) {
    if (!name || !service) return nullptr;
    std::lock_guard<std::mutex> guard(gLock);
    // Indexing makes an empty slot for a new name; a filled slot means the name is taken, and the
    // first registration stays.
    auto& slot = gServices[name];
    if (slot) return nullptr;
    slot.reset(new Service);
    slot->name = name;
    slot->function = service;
    return slot.get();
}

// The handle is only compared, never read through, so an unknown or null one just gives 1. A call
// already under way goes on, since CallService holds its own copy of the function.
int RemoveService(HostHandle handle) {
    std::lock_guard<std::mutex> guard(gLock);
    for (auto it = gServices.begin(); it != gServices.end(); ++it) {
        if (it->second.get() == handle) {
            gServices.erase(it);
            return 0;
        }
    }
    return 1;
}

HostResult CallService(const char* name, HostWParam wParam, HostLParam lParam) {
    HostServiceFn function = nullptr;
    HostResult outOfMemory = kServiceNotFound;
    {
        std::lock_guard<std::mutex> guard(gLock);
        Service* service = FindEnabledService(name);
        if (!service) return kServiceNotFound;
        // Counted before the fault is looked at, so calls that a fault fails are included, while
        // calls to a switched-off service are not.
        service->calls++;
        if (!gFaults.empty() && FailsNow(name)) return gFaults.find(name)->second.result;
        function = service->function;
        outOfMemory = service->outOfMemory;
    }
    try {
        return function(wParam, lParam);
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory("service", name);
        return outOfMemory;
    }
}

// The result is stored in the service itself, so the service must exist first, and making it anew
// brings back kServiceNotFound.
void SetOutOfMemoryResult(const char* name, HostResult result) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = gServices.find(name);
    if (it != gServices.end()) it->second->outOfMemory = result;
}

int ServiceExists(const char* name) {
    std::lock_guard<std::mutex> guard(gLock);
    return FindEnabledService(name) ? 1 : 0;
}

HostHandle MakeEvent(const char* name) {
    if (!name) return nullptr;
    std::lock_guard<std::mutex> guard(gLock);
    auto& slot = gEvents[name];
    if (!slot) {
        slot.reset(new Event);
        slot->name = name;
    }
    return slot.get();
}

int RemoveEvent(HostHandle handle) {
    std::lock_guard<std::mutex> guard(gLock);
    for (auto it = gEvents.begin(); it != gEvents.end(); ++it) {
        if (it->second.get() == handle) {
            // The hooks point back at the event and are listed in gHooks, so they must go before
            // the event does.
            DeleteHooksOf(it->second.get());
            gEvents.erase(it);
            return 0;
        }
    }
    return 1;
}

int NotifyEvent(HostHandle handle, HostWParam wParam, HostLParam lParam) {
    std::vector<Hook> hooks;
    {
        std::lock_guard<std::mutex> guard(gLock);
        // The handle is searched for among the live events before it is cast and read; an unknown
        // one gives -1.
        bool known = std::any_of(gEvents.begin(), gEvents.end(),
                                 [&](const auto& entry) { return entry.second.get() == handle; });
        if (!known) return -1;
        hooks = CopyHooks(static_cast<Event*>(handle));
    }
    return RunHooks(hooks, wParam, lParam);
}

int NotifyEventByName(const char* name, HostWParam wParam, HostLParam lParam) {
    std::vector<Hook> hooks;
    {
        std::lock_guard<std::mutex> guard(gLock);
        auto it = name ? gEvents.find(name) : gEvents.end();
        if (it == gEvents.end()) return -1;
        hooks = CopyHooks(it->second.get());
    }
    return RunHooks(hooks, wParam, lParam);
}

HostHandle HookEvent(const char* name, HostHookFn hook) {
    // A null function would make RunHooks take the hook for a message hook.
    if (!hook) return nullptr;
    return AddHook(name, hook, nullptr, 0);
}

HostHandle HookEventMessage(const char* name, void* window, unsigned message) {
    return AddHook(name, nullptr, window, message);
}

int UnhookEvent(HostHandle handle) {
    std::lock_guard<std::mutex> guard(gLock);
    Hook* hook = static_cast<Hook*>(handle);
    // Erasing uses only the pointer's value and tells whether it was there, so unhooking twice
    // gives 1 without reading the deleted hook.
    if (!gHooks.erase(hook)) return 1;
    auto& hooks = hook->event->hooks;
    hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
    delete hook;
    return 0;
}

void SetMessageSender(MessageSender sender) { gSender = sender; }

// The switch belongs to the name: it can be set before the service is made and outlasts its
// removal. A switched-off service still holds its name, so MakeService refuses a second one.
void SetServiceEnabled(const char* name, bool enabled) {
    std::lock_guard<std::mutex> guard(gLock);
    if (enabled) {
        gSwitchedOff.erase(std::string(name));
    } else {
        gSwitchedOff.insert(name);
    }
}

int HookCount(const char* eventName) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = gEvents.find(eventName);
    return it == gEvents.end() ? 0 : static_cast<int>(it->second->hooks.size());
}

long ServiceCallCount(const char* name) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = gServices.find(name);
    return it == gServices.end() ? 0 : it->second->calls.load();
}

void FailService(const char* name, HostResult result, long firstCall, bool onlyThatCall) {
    std::lock_guard<std::mutex> guard(gLock);
    gFaults[name] = Fault{result, firstCall, onlyThatCall, 0, 0};
}

long ServiceFailures(const char* name) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = gFaults.find(name);
    return it == gFaults.end() ? 0 : it->second.failures;
}

void ClearServiceFaults() {
    std::lock_guard<std::mutex> guard(gLock);
    gFaults.clear();
}

// Hooks are deleted first because the events hold plain pointers to them. All handles given out
// before end here, but the message sender stays set.
void ResetServices() {
    std::lock_guard<std::mutex> guard(gLock);
    for (auto& entry : gEvents) DeleteHooksOf(entry.second.get());
    gEvents.clear();
    gServices.clear();
    gSwitchedOff.clear();
    gFaults.clear();
}

const HostLink* LinkRecord() { return &kLink; }

}  // namespace host
