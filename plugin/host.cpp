/*
 * Keeps the host's link record and forwards calls through its slots. Until SetHostLink has stored
 * a link, the wrappers answer with a neutral result: service not found, false or null.
 */
#include "plugin/host.h"

namespace {

// Set once by Load on the user-interface thread before any other thread runs.
const HostLink* gLink = nullptr;

}  // namespace

void SetHostLink(const HostLink* link) { gLink = link; }

const HostLink* GetHostLink() { return gLink; }

// A missing link gives the same value as a missing service, so callers need only one test.
HostResult CallHostService(const char* name, HostWParam wParam, HostLParam lParam) {
    return gLink ? gLink->CallService(name, wParam, lParam) : kServiceNotFound;
}

bool HostServiceExists(const char* name) { return gLink && gLink->ServiceExists(name) != 0; }

HostHandle HookHostEvent(const char* name, HostHookFn hook) {
    return gLink ? gLink->HookEvent(name, hook) : nullptr;
}

void UnhookHostEvent(HostHandle hook) {
    // A null hook is skipped, so the result of a failed HookHostEvent can be passed here.
    if (gLink && hook) gLink->UnhookEvent(hook);
}

HostHandle CreateHostService(const char* name, HostServiceFn service) {
    return gLink ? gLink->CreateServiceFunction(name, service) : nullptr;
}

const char* Translate(const char* text) {
    HostResult result = CallHostService("LangPack/TranslateString", 0, reinterpret_cast<HostLParam>(text));
    // Without a translation the caller gets its own pointer back, so the result must not be freed.
    if (result == 0 || result == kServiceNotFound) return text;
    return reinterpret_cast<const char*>(result);
}

void TranslateMenuItems(void* menu) {
    if (menu) CallHostService("LangPack/TranslateMenu", reinterpret_cast<HostWParam>(menu), 0);
}
