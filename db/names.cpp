/*
 * Collects the names the host enumerates into linked lists and offers small lookups built on the
 * same services. ListModules and ListSettings empty the list's two pointers, then give the host a
 * callback and the list's address; AppendName adds one node per call. Nothing is freed by that
 * reset, so a filled list must go through FreeNameList before it is listed into again.
 */
#include "db/names.h"

#include <cstdlib>
#include <cstring>

#include "db/read_value.h"
#include "plugin/host.h"

namespace {

// The setting callback has no middle number, so this passes a 0 that AppendName ignores.
int AppendSettingName(const char* name, HostLParam list) { return AppendName(name, 0, list); }

int StopAtFirst(const char*, HostLParam) { return 1; }

HostResult EnumSettings(HostContact contact, const char* module, SettingEnumFn callback,
                        HostLParam user) {
    SettingEnum request;
    request.callback = callback;
    request.user = user;
    request.module = module;
    return CallHostService("DB/Contact/EnumSettings", contact, reinterpret_cast<HostLParam>(&request));
}

}  // namespace

char* CopyText(const char* text) {
    size_t length = strlen(text);
    char* copy = static_cast<char*>(malloc(length + 1));
    // The extra byte carries the terminating zero along.
    if (copy) memcpy(copy, text, length + 1);
    return copy;
}

int AppendName(const char* name, uint32_t, HostLParam user) {
    NameList* list = reinterpret_cast<NameList*>(user);
    NameNode* node = static_cast<NameNode*>(malloc(sizeof(NameNode)));
    if (!node) return 1;
    node->text = CopyText(name ? name : "");
    // The node is not linked yet, so freeing it here keeps nodes without text out of the list.
    if (!node->text) {
        free(node);
        return 1;
    }
    node->next = nullptr;
    node->scratch = 0;
    if (!list->head) {
        list->head = node;
    } else {
        list->tail->next = node;
    }
    list->tail = node;
    return 0;
}

void FreeNameList(NameList* list) {
    NameNode* node = list->head;
    while (node) {
        NameNode* next = node->next;
        free(node->text);
        free(node);
        node = next;
    }
    list->head = nullptr;
    list->tail = nullptr;
}

bool ListModules(NameList* list) {
    list->head = nullptr;
    list->tail = nullptr;
    ModuleEnumFn callback = AppendName;
    // The list travels in the first parameter and the callback in the second; EnumSettings packs
    // both into one request instead.
    return CallHostService("DB/Modules/Enum", reinterpret_cast<HostWParam>(list),
                           reinterpret_cast<HostLParam>(callback)) == 0;
}

bool ListSettings(HostContact contact, const char* module, NameList* list) {
    list->head = nullptr;
    list->tail = nullptr;
    // On false, names appended before the stop are still in the list and need freeing.
    return EnumSettings(contact, module, AppendSettingName, reinterpret_cast<HostLParam>(list)) == 0;
}

bool ModuleIsEmpty(HostContact contact, const char* module) {
    // StopAtFirst ends the enumeration at one name, as only the sign of the result matters here:
    // negative is taken as no settings.
    return EnumSettings(contact, module, StopAtFirst, 0) < 0;
}

bool ReadStringSetting(HostContact contact, const char* module, const char* setting,
                       char* buffer, size_t size) {
    ReadValue read(contact, module, setting);
    if (!read.ok() || read.value().type != kTypeString || size == 0) return false;
    // The size check above keeps size - 1 from wrapping. With size 4, "abcdef" is stored as "abc"
    // and a zero.
    size_t length = strnlen(read.value().text, size - 1);
    memcpy(buffer, read.value().text, length);
    buffer[length] = 0;
    return true;
}
