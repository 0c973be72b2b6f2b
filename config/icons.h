// The tree's eight icons: registered with the host's icon library when it has
// one, and looked up there by name, with the plug-in's own resources as the
// fallback.
#pragma once

#include <windows.h>

#include <cstdint>

// The record of "Skin2/Icons/AddIcon" (lParam; wParam 0). The host's icon
// library reads this same declaration.
struct IconRecord {
    int size;                   // 24
    const char* section;        // group of icons shown together to the user
    const char* description;
    const char* name;           // the name "Skin2/Icons/GetIcon" is asked with
    const char* defaultFile;    // module holding the default image
    int32_t defaultIndex;       // -N: the icon resource numbered N; N >= 0: the file's N-th icon
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(IconRecord) == 24, "icon library record");
#endif

// Room for "Korvane_%d".
const size_t kIconNameSize = 32;

// Set by the all-modules-loaded handler when the icon library is present.
extern bool IconLibraryPresent;

void RegisterIcons(const char* dllPath);
HICON GetPluginIcon(int resource);
