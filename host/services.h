// The host's named services and hookable events, reachable from any thread.
// A handler is always called with no lock held, so it may call back freely.
#pragma once

#include "plugin/host_api.h"

namespace host {

HostHandle MakeService(const char* name, HostServiceFn service);  // none if taken
int RemoveService(HostHandle service);
// A call that runs out of memory (std::bad_alloc) ends with the service's
// out-of-memory result, kServiceNotFound unless set, and a line on stderr;
// no exception leaves a call. Hooks are guarded the same way.
HostResult CallService(const char* name, HostWParam wParam, HostLParam lParam);
void SetOutOfMemoryResult(const char* name, HostResult result);
int ServiceExists(const char* name);

HostHandle MakeEvent(const char* name);  // the existing event if already made
int RemoveEvent(HostHandle event);
// Calls the hooks in the order they were made; a hook returning nonzero ends
// the chain and its value is the result.
int NotifyEvent(HostHandle event, HostWParam wParam, HostLParam lParam);
int NotifyEventByName(const char* name, HostWParam wParam, HostLParam lParam);
HostHandle HookEvent(const char* name, HostHookFn hook);  // none if no such event
HostHandle HookEventMessage(const char* name, void* window, unsigned message);
int UnhookEvent(HostHandle hook);

// A hook made by HookEventMessage is delivered through this sender.
typedef HostResult (*MessageSender)(void* window, unsigned message, HostWParam wParam,
                                    HostLParam lParam);
void SetMessageSender(MessageSender sender);

// A switched-off service looks absent: it does not exist and calls fail.
void SetServiceEnabled(const char* name, bool enabled);
int HookCount(const char* eventName);
// How often a service was called since it was made (0 when it does not exist).
long ServiceCallCount(const char* name);

// A failing service is there but fails: from its firstCall-th call after this
// one (counting from 1) on, or at that call only, it returns the result at
// once and does none of its work. Setting a fault again starts its count anew.
void FailService(const char* name, HostResult result, long firstCall = 1, bool onlyThatCall = false);
// How many calls the service's fault has failed so far (0 without a fault).
long ServiceFailures(const char* name);
void ClearServiceFaults();

// Forgets every service, event, hook and fault.
void ResetServices();

const HostLink* LinkRecord();

}  // namespace host
