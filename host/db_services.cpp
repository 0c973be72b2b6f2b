// The database services over the store of database.cpp. Every write and every
// delete raises "DB/Contact/SettingChanged" on the calling thread once the
// store's lock is released.
#include <string>

#include "db/records.h"
#include "host/database.h"
#include "host/host_services.h"
#include "host/services.h"

namespace host {
namespace {

// Set by RegisterDatabaseServices; the handlers below pass them to NotifyEvent.
HostHandle gSettingChanged = nullptr;
HostHandle gContactAdded = nullptr;
HostHandle gContactDeleted = nullptr;

// The service takes the user value first and the callback second, the reverse of DbEnumModules.
HostResult EnumModules(HostWParam user, HostLParam callback) {
    return DbEnumModules(reinterpret_cast<ModuleEnumFn>(callback), static_cast<HostLParam>(user));
}

// A null request gives -1, the same negative answer as a contact without settings in the module,
// because 0 means that every name was passed.
HostResult EnumSettings(HostWParam contact, HostLParam request) {
    if (!request) return -1;
    return DbEnumSettings(contact, *reinterpret_cast<SettingEnum*>(request));
}

// Text or blob bytes placed in query->value belong to the caller, who gives them back through
// FreeVariant.
HostResult GetSetting(HostWParam contact, HostLParam request) {
    const SettingQuery* query = reinterpret_cast<const SettingQuery*>(request);
    if (!query) return 1;
    return DbGetSetting(contact, query->module, query->setting, query->value);
}

HostResult FreeVariant(HostWParam, HostLParam value) {
    DbFreeValue(reinterpret_cast<SettingValue*>(value));
    return 0;
}

// Listeners get the caller's own SettingWrite as lParam, and only after the store accepted it, so
// a refused write raises no event.
HostResult WriteSetting(HostWParam contact, HostLParam request) {
    const SettingWrite* write = reinterpret_cast<const SettingWrite*>(request);
    if (!write || DbWriteSetting(contact, *write) != 0) return 1;
    NotifyEvent(gSettingChanged, contact, request);
    return 0;
}

// A deletion is announced in the same SettingWrite form as a write, so one listener can handle
// both; kTypeDeleted in the value's type tells them apart.
HostResult DeleteSetting(HostWParam contact, HostLParam request) {
    const SettingQuery* query = reinterpret_cast<const SettingQuery*>(request);
    if (!query || DbDeleteSetting(contact, query->module, query->setting) != 0) return 1;
    SettingWrite deleted{};
    deleted.module = query->module;
    deleted.setting = query->setting;
    deleted.value.type = kTypeDeleted;
    // The record lives on this stack frame, so a listener must copy what it wants to keep.
    NotifyEvent(gSettingChanged, contact, reinterpret_cast<HostLParam>(&deleted));
    return 0;
}

HostResult FindFirst(HostWParam, HostLParam) { return static_cast<HostResult>(DbFirstContact()); }

HostResult FindNext(HostWParam contact, HostLParam) {
    return static_cast<HostResult>(DbNextContact(contact));
}

// The event follows the add, so listeners already find the contact in the database.
HostResult AddContact(HostWParam, HostLParam) {
    HostContact contact = DbAddContact();
    NotifyEvent(gContactAdded, contact, 0);
    return static_cast<HostResult>(contact);
}

// Here the event comes before the change, so listeners can still read the contact's settings. The
// check ahead of it keeps the NULL contact and unknown handles from being announced.
HostResult DeleteContact(HostWParam contact, HostLParam) {
    if (contact == 0 || !DbContactExists(contact)) return 1;
    NotifyEvent(gContactDeleted, contact, 0);
    return DbDeleteContact(contact) ? 0 : 1;
}

}  // namespace

// The name goes into a std::string so that == compares the text and not the pointers. A service
// whose failure value is not 1 needs its own case here.
HostResult DatabaseFailureResult(const char* service) {
    const std::string name = service;
    if (name == "DB/Contact/Add" || name == "DB/Contact/FindFirst" || name == "DB/Contact/FindNext") return 0;
    if (name == "DB/Contact/EnumSettings") return -1;
    return 1;
}

void FailDatabaseService(const char* service, long firstCall, bool onlyThatCall) {
    FailService(service, DatabaseFailureResult(service), firstCall, onlyThatCall);
}

// The full-disk fault ends too, in both its forms, since DbFailSaveWrites(false) also forgets the
// marker file.
void ClearHostFaults() {
    ClearServiceFaults();
    DbClearFaults();
    DbFailSaveWrites(false);
}

void RegisterDatabaseServices() {
    // The events are made before the services, so no handler can run with a handle that is still
    // null.
    gSettingChanged = MakeEvent("DB/Contact/SettingChanged");
    gContactAdded = MakeEvent("DB/Contact/Added");
    gContactDeleted = MakeEvent("DB/Contact/Deleted");
    const struct {
        const char* name;
        HostServiceFn function;
    } services[] = {
        {"DB/Modules/Enum", EnumModules},         {"DB/Contact/EnumSettings", EnumSettings},
        {"DB/Contact/GetSetting", GetSetting},    {"DB/Contact/FreeVariant", FreeVariant},
        {"DB/Contact/WriteSetting", WriteSetting}, {"DB/Contact/DeleteSetting", DeleteSetting},
        {"DB/Contact/FindFirst", FindFirst},      {"DB/Contact/FindNext", FindNext},
        {"DB/Contact/Add", AddContact},           {"DB/Contact/Delete", DeleteContact},
    };
    for (const auto& service : services) {
        MakeService(service.name, service.function);
        // A lack of memory fails the call as the service's own failures do.
        SetOutOfMemoryResult(service.name, DatabaseFailureResult(service.name));
    }
}

}  // namespace host
