// The plug-in's one way to the host: the link record kept by Load, and thin
// calls over its slots. Code that needs no window reaches the host only here.
#pragma once

#include "plugin/host_api.h"

void SetHostLink(const HostLink* link);
const HostLink* GetHostLink();

HostResult CallHostService(const char* name, HostWParam wParam, HostLParam lParam);
bool HostServiceExists(const char* name);
HostHandle HookHostEvent(const char* name, HostHookFn hook);
void UnhookHostEvent(HostHandle hook);
HostHandle CreateHostService(const char* name, HostServiceFn service);

// The text to show for an English text ("LangPack/TranslateString").
const char* Translate(const char* text);
// Translates a menu's items in place ("LangPack/TranslateMenu"); none is left alone.
void TranslateMenuItems(void* menu);
