/*
 * Registers the tree's icons with the host's icon library and fetches them again by resource
 * number. Both directions build the icon's name from that number through FormatIconName, so a
 * registered icon is found only while the two agree. The library is asked only while
 * IconLibraryPresent is set; without it, or when it has no icon to give, the image comes from the
 * plug-in's own resources.
 */
#include "config/icons.h"

#include <cstdio>

#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"

bool IconLibraryPresent = false;

namespace {

struct TreeIcon {
    int resource;
    const char* description;
};

// In the order they are registered, which is the order the user sees them in.
const TreeIcon kTreeIcons[] = {
    {IDI_CLOSED_KNOWN_MODULE, "Closed Known Module"},
    {IDI_OPEN_KNOWN_MODULE, "Open Known Module"},
    {IDI_CLOSED_UNKNOWN_MODULE, "Closed Unknown Module"},
    {IDI_OPEN_UNKNOWN_MODULE, "Open Unknown Module"},
    {IDI_SETTINGS, "Settings"},
    {IDI_CONTACTS_GROUP, "Contacts Group"},
    {IDI_UNKNOWN_CONTACT, "Unknown Contact"},
    {IDI_KNOWN_CONTACT, "Known Contact"},
};

void FormatIconName(int resource, char* name, size_t size) { snprintf(name, size, "Korvane_%d", resource); }

}  // namespace

void RegisterIcons(const char* dllPath) {
    for (const TreeIcon& icon : kTreeIcons) {
        char name[kIconNameSize];
        FormatIconName(icon.resource, name, sizeof name);
        IconRecord record;
        record.size = sizeof record;
        record.section = Translate("Korvane");
        record.description = Translate(icon.description);
        record.name = name;
        record.defaultFile = dllPath;
        record.defaultIndex = -icon.resource;
        CallHostService("Skin2/Icons/AddIcon", 0, reinterpret_cast<HostLParam>(&record));
    }
}

HICON GetPluginIcon(int resource) {
    if (IconLibraryPresent) {
        char name[kIconNameSize];
        FormatIconName(resource, name, sizeof name);
        HostResult icon = CallHostService("Skin2/Icons/GetIcon", 0, reinterpret_cast<HostLParam>(name));
        // A missing service answers kServiceNotFound, which is not zero and would otherwise be
        // cast to a meaningless handle.
        if (icon != 0 && icon != kServiceNotFound) return reinterpret_cast<HICON>(icon);
    }
    // LoadIconA returns a shared icon, which callers must not destroy.
    return LoadIconA(gPlugin.instance, MAKEINTRESOURCEA(resource));
}
