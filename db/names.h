// Lists of module and setting names, and the small database helpers that every
// window and operation shares.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/records.h"

struct NameNode {
    char* text;             // private copy of the name
    NameNode* next;
    int32_t scratch;        // free for the caller (the tree keeps its known-module flag here)
};

// Names in the order the host delivered them. The list owns its nodes.
struct NameList {
    NameNode* head;
    NameNode* tail;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(NameNode) == 12, "NameNode layout");
#endif

// A heap copy of a text, released with free; none when memory ran out.
char* CopyText(const char* text);

// The module-listing callback: 0 when appended, 1 when memory ran out.
int AppendName(const char* name, uint32_t ignored, HostLParam list);
void FreeNameList(NameList* list);
bool ListModules(NameList* list);
bool ListSettings(HostContact contact, const char* module, NameList* list);
bool ModuleIsEmpty(HostContact contact, const char* module);
// TRUE when a STRING was read; the buffer gets at most size - 1 characters and
// a zero byte. The buffer is untouched otherwise.
bool ReadStringSetting(HostContact contact, const char* module, const char* setting,
                       char* buffer, size_t size);
