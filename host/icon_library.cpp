// The host's icon library. Plug-ins register icons under a name with a
// default image taken from a file ("Skin2/Icons/AddIcon") and ask for them by
// name ("Skin2/Icons/GetIcon"); the user may put another image under a name.
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "config/icons.h"
#include "host/app.h"
#include "host/services.h"

namespace host {
namespace {

struct Entry {
    LibraryIcon icon;
    bool owned;         // loaded by the library from the default file, destroyed by it
};

// Plug-ins ask for icons from any thread.
std::mutex gLock;
std::vector<Entry> gEntries;    // in registration order

const int kSmallIconSize = 16;

HICON LoadSmallIcon(HMODULE module, const char* resource) {
    return static_cast<HICON>(LoadImageA(module, resource, IMAGE_ICON, kSmallIconSize, kSmallIconSize, 0));
}

struct NthIconSearch {
    int remaining;      // icons still to pass over
    HICON icon;
};

BOOL CALLBACK TakeNthIcon(HMODULE module, LPCSTR, LPSTR name, LONG_PTR user) {
    NthIconSearch* search = reinterpret_cast<NthIconSearch*>(user);
    if (search->remaining-- > 0) return TRUE;
    search->icon = LoadSmallIcon(module, name);
    return FALSE;
}

// A negative index -N names the icon resource numbered N; an index N >= 0
// the file's N-th icon in resource order.
HICON LoadDefaultIcon(const std::string& file, int index) {
    const int kLargestResourceNumber = 0xFFFF;
    if (file.empty() || index < -kLargestResourceNumber) return nullptr;
    HMODULE module = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return nullptr;
    HICON icon = nullptr;
    if (index < 0) {
        icon = LoadSmallIcon(module, MAKEINTRESOURCEA(-index));
    } else {
        NthIconSearch search = {index, nullptr};
        EnumResourceNamesA(module, RT_GROUP_ICON, TakeNthIcon, reinterpret_cast<LONG_PTR>(&search));
        icon = search.icon;
    }
    FreeLibrary(module);
    return icon;
}

std::string TextOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

void ReleaseIcon(Entry* entry) {
    if (entry->owned && entry->icon.icon) DestroyIcon(entry->icon.icon);
    entry->icon.icon = nullptr;
    entry->owned = false;
}

Entry* FindEntry(const char* name) {
    for (Entry& entry : gEntries) {
        if (entry.icon.name == name) return &entry;
    }
    return nullptr;
}

// wParam 0, lParam an IconRecord. A name registered again takes the new
// record in its old place. 0 when registered, 1 for a record that cannot be read.
HostResult AddIcon(HostWParam, HostLParam lParam) {
    const IconRecord* record = reinterpret_cast<const IconRecord*>(lParam);
    if (!record || record->size < static_cast<int>(sizeof(IconRecord)) || !record->name) return 1;
    Entry entry;
    entry.icon.section = TextOrEmpty(record->section);
    entry.icon.description = TextOrEmpty(record->description);
    entry.icon.name = record->name;
    entry.icon.defaultFile = TextOrEmpty(record->defaultFile);
    entry.icon.defaultIndex = record->defaultIndex;
    entry.icon.icon = LoadDefaultIcon(entry.icon.defaultFile, entry.icon.defaultIndex);
    entry.owned = entry.icon.icon != nullptr;
    std::lock_guard<std::mutex> guard(gLock);
    if (Entry* known = FindEntry(record->name)) {
        ReleaseIcon(known);
        *known = entry;
    } else {
        gEntries.push_back(entry);
    }
    return 0;
}

// lParam the name; the icon, or 0 for a name the library does not know.
HostResult GetIcon(HostWParam, HostLParam lParam) {
    const char* name = reinterpret_cast<const char*>(lParam);
    if (!name) return 0;
    std::lock_guard<std::mutex> guard(gLock);
    Entry* entry = FindEntry(name);
    return entry ? reinterpret_cast<HostResult>(entry->icon.icon) : 0;
}

void ClearLibrary() {
    std::lock_guard<std::mutex> guard(gLock);
    for (Entry& entry : gEntries) ReleaseIcon(&entry);
    gEntries.clear();
}

}  // namespace

void RegisterIconLibraryServices() {
    ClearLibrary();
    MakeService("Skin2/Icons/AddIcon", AddIcon);
    MakeService("Skin2/Icons/GetIcon", GetIcon);
}

int LibraryIconCount() {
    std::lock_guard<std::mutex> guard(gLock);
    return static_cast<int>(gEntries.size());
}

LibraryIcon LibraryIconAt(int index) {
    std::lock_guard<std::mutex> guard(gLock);
    if (index < 0 || index >= static_cast<int>(gEntries.size())) return LibraryIcon();
    return gEntries[index].icon;
}

bool ReplaceLibraryIcon(const std::string& name, HICON icon) {
    std::lock_guard<std::mutex> guard(gLock);
    Entry* entry = FindEntry(name.c_str());
    if (!entry) return false;
    ReleaseIcon(entry);
    entry->icon.icon = icon;
    return true;
}

bool RemoveLibraryIcon(const std::string& name) {
    std::lock_guard<std::mutex> guard(gLock);
    Entry* entry = FindEntry(name.c_str());
    if (!entry) return false;
    ReleaseIcon(entry);
    gEntries.erase(gEntries.begin() + (entry - gEntries.data()));
    return true;
}

}  // namespace host
