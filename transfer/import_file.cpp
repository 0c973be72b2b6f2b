#include "transfer/import_file.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/module_name.h"
#include "transfer/ask_file.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "transfer/settings_text.h"
#include "ui/main/main_messages.h"
#include "ui/messages.h"
#include "undo/journal.h"
#include "undo/label.h"

namespace {

const char kSkippedLinesFormat[] = "Some lines could not be imported and were skipped.\nSettings imported: %u\nLines skipped: %u\nFirst skipped line: %u";
const size_t kReportSize = 512;

// At most one setting a line.
size_t LineCount(const char* text) {
    size_t lines = 1;
    for (const char* at = text; *at; ++at) lines += *at == '\n';
    return lines;
}

// One import as one step to undo, under the wait cursor (`lines`: at most
// this many settings, 0 when not known), then what it skipped is told. The
// tree shows the database: an import may have added contacts and modules
// anywhere, so the main window builds its tree again, keeping its shape.
template <typename Import>
void RunImport(size_t lines, Import import) {
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ImportReport report;
    {
        UndoStep step(Translate("Import settings"));
        if (lines) step.Expect(lines);
        report = import();
        step.Relabel(UndoLabel("Import %s settings", GroupedCount(step.Settings()).c_str()));
    }
    SetCursor(previous);
    ReportImport(report);
    ReportTreeRebuild();
}

}  // namespace

void ReportImport(const ImportReport& report) {
    if (report.wideText) {
        ShowError("This file holds UTF-16 text, which cannot be imported. Save it as ANSI or UTF-8 text and import it again.");
        return;
    }
    if (report.skipped == 0) return;
    char text[kReportSize];
    FormatText(text, sizeof text, CheckedFormat(Translate(kSkippedLinesFormat), kSkippedLinesFormat),
               static_cast<unsigned>(report.written), static_cast<unsigned>(report.skipped),
               static_cast<unsigned>(report.firstSkippedLine));
    MessageBoxA(nullptr, text, kModuleName, MB_OK);
}

void ImportSettings(HostContact contact, const char* text) {
    RunImport(LineCount(text), [&] { return ImportSettingsText(contact, text); });
}

bool ImportTextFile(HostContact contact, const char* path) {
    FILE* file = fopen(path, "rb");
    if (!file) return false;
    RunImport(0, [&] {
        ImportReport report = ImportSettingsFile(contact, file);
        fclose(file);
        return report;
    });
    return true;
}

void ImportFromFile(HostContact contact) {
    char path[kImportPathSize];
    if (AskFile(FileUse::kOpen, Translate("Import from file"), path, sizeof path)) ImportTextFile(contact, path);
}
