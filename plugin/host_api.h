// The host's binary interface as the plug-in sees it: the link record handed to
// Load, the shapes of services and hooks, and the records of the plug-in's own
// entry points. Both the plug-in and our host include this one declaration.
// No <windows.h> here: window and icon handles travel as opaque pointers.
#pragma once

#include <cstddef>
#include <cstdint>

typedef void* HostHandle;            // event, hook or service handle
typedef uintptr_t HostContact;       // contact handle; 0 is the NULL contact
typedef uintptr_t HostWParam;
typedef intptr_t HostLParam;
typedef intptr_t HostResult;

// Services and hooks use the C calling convention of the host.
typedef HostResult (*HostServiceFn)(HostWParam wParam, HostLParam lParam);
typedef int (*HostHookFn)(HostWParam wParam, HostLParam lParam);

// Returned by the host's CallService for a service nobody created.
const HostResult kServiceNotFound = static_cast<HostResult>(0x80000000u);

// The link record: the host's table of entry points, in slot order.
struct HostLink {
    HostHandle (*CreateHookableEvent)(const char* name);
    int (*DestroyHookableEvent)(HostHandle event);
    int (*NotifyEventHooks)(HostHandle event, HostWParam wParam, HostLParam lParam);
    HostHandle (*HookEvent)(const char* name, HostHookFn hook);
    HostHandle (*HookEventMessage)(const char* name, void* window, unsigned message);
    int (*UnhookEvent)(HostHandle hook);
    HostHandle (*CreateServiceFunction)(const char* name, HostServiceFn service);
    HostHandle (*CreateTransientServiceFunction)(const char* name, HostServiceFn service);
    int (*DestroyServiceFunction)(HostHandle service);
    HostResult (*CallService)(const char* name, HostWParam wParam, HostLParam lParam);
    int (*ServiceExists)(const char* name);
};

// The plug-in information record returned by MirandaPluginInfo.
struct PluginInfo {
    int size;                 // 40
    const char* shortName;
    uint32_t version;         // one byte per part, most significant first
    const char* description;
    const char* author;
    const char* authorEmail;
    const char* copyright;
    const char* homepage;
    uint32_t reserved1;
    uint32_t reserved2;
};

// The record of "CList/AddMainMenuItem".
struct MainMenuItem {
    int size;                 // 40
    const char* text;
    uint32_t flags;
    int position;
    void* icon;               // icon handle
    const char* service;      // called with wParam 0, lParam 0 when chosen
    uint32_t reserved[4];
};

// The record of "LangPack/TranslateDialog".
struct TranslateDialogRequest {
    int size;                 // 16
    uint32_t flags;
    void* window;             // the dialog
    const int* ignoreControls;  // zero-terminated list of control numbers, or none
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(HostLink) == 44, "link record: eleven slots");
static_assert(sizeof(PluginInfo) == 40, "plug-in information record");
static_assert(sizeof(MainMenuItem) == 40, "main menu item record");
static_assert(sizeof(TranslateDialogRequest) == 16, "dialog translation record");
#endif

// "Utils/ResizeDialog": the host calls the callback once per control of the
// dialog's template and moves the control to the rectangle it leaves.
struct ResizeControl {
    int size;                 // 40
    int control;              // control number
    int32_t left, top, right, bottom;   // client pixels; the callback overwrites them
    int32_t templateWidth, templateHeight;  // the template's client size; not read by callers
    int32_t newWidth, newHeight;        // the window's new client size
};

typedef int (*ResizeCallback)(void* window, HostLParam user, ResizeControl* control);

struct ResizeDialogRequest {
    int size;                 // 24
    void* window;
    void* instance;           // module holding the template
    const char* dialogTemplate;   // resource name or number (MAKEINTRESOURCE)
    HostLParam user;
    ResizeCallback callback;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ResizeControl) == 40, "resize control record");
static_assert(sizeof(ResizeDialogRequest) == 24, "resize request record");
#endif

// The page record of "Opt/AddPage" (wParam: the value "Opt/Initialise" was
// raised with).
struct OptionsPage {
    int size;                 // 60
    int position;
    const char* title;
    void* dialogProc;         // DLGPROC of the page
    const char* dialogTemplate;   // resource name or number
    void* instance;
    void* icon;
    const char* group;
    int groupPosition;
    void* groupIcon;
    uint32_t flags;
    int reserved[4];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(OptionsPage) == 60, "options page record");
static_assert(offsetof(OptionsPage, flags) == 40, "page flags at offset 40");
#endif
