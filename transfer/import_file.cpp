#include "transfer/import_file.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugin/host.h"
#include "transfer/ask_file.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "transfer/settings_text.h"
#include "ui/main/tree.h"
#include "undo/journal.h"
#include "undo/label.h"

namespace {

// The buffer doubles as it fills, so a large file is read in linear time.
// The text stays zero-terminated. None when memory runs out or a read fails.
char* ReadWholeText(FILE* file) {
    size_t size = kImportBufferStart;
    size_t length = 0;
    char* text = static_cast<char*>(malloc(size));
    if (!text) return nullptr;
    text[0] = 0;
    for (;;) {
        if (length + 5 > size) {
            char* grown = static_cast<char*>(realloc(text, size * 2));
            if (!grown) {
                free(text);
                return nullptr;
            }
            text = grown;
            size *= 2;
        }
        length += fread(text + length, 1, size - length - 1, file);
        text[length] = 0;
        if (ferror(file)) {
            free(text);
            return nullptr;
        }
        if (feof(file)) return text;
    }
}

// At most one setting a line.
size_t LineCount(const char* text) {
    size_t lines = 1;
    for (const char* at = strchr(text, '\n'); at; at = strchr(at + 1, '\n')) ++lines;
    return lines;
}

}  // namespace

void ImportSettings(HostContact contact, char* text) {
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    {
        UndoStep step(Translate("Import settings"));
        step.Expect(LineCount(text));
        ImportSettingsText(contact, text);
        step.Relabel(UndoLabel("Import %s settings", GroupedCount(step.Settings()).c_str()));
    }
    SetCursor(previous);
    if (gPlugin.mainWindow) RefreshTree(GetDlgItem(gPlugin.mainWindow, IDC_TREE));
}

bool ImportTextFile(HostContact contact, const char* path) {
    FILE* file = fopen(path, "rt");
    if (!file) return false;
    char* text = ReadWholeText(file);
    fclose(file);
    if (!text) return false;
    ImportSettings(contact, text);
    free(text);
    return true;
}

void ImportFromFile(HostContact contact) {
    char path[kImportPathSize];
    if (AskFile(FileUse::kOpen, Translate("Import from file"), path, sizeof path)) ImportTextFile(contact, path);
}
