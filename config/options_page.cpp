// The plug-in's page in the host's options dialog: its preferences, read from
// and written to module "Korvane" of the NULL contact.
#include <windows.h>
#include <prsht.h>

#include <string>

#include "db/number_text.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "ui/window_text.h"
#include "ui/translate_dialog.h"
#include "plugin/module_name.h"
#include "undo/journal.h"

namespace {

// Messages to the colour control: kSetColour carries the colour in lParam, kGetColour brings it
// back as the result.
const UINT kSetColour = 0x1000;
const UINT kGetColour = 0x1001;
const uint32_t kDefaultColour = 0x000000FF;
const uint32_t kShownDelay = 4;
// Used for the delay and the undo memory alike; a 32-bit number has at most ten digits, so it fits
// with its zero byte.
const size_t kDelayTextSize = 16;
const uint32_t kPageFlags = 4;

// Every control whose change enables the dialog's Apply button.
const int kWatchedControls[] = {IDC_OPT_CORE_MODULES, IDC_OPT_EXPAND_SETTINGS, IDC_OPT_USE_KNOWN_MODULES,
                                IDC_OPT_WARN_ON_DELETE, IDC_OPT_USE_POPUPS, IDC_OPT_POPUP_DELAY, IDC_OPT_POPUP_COLOUR,
                                IDC_OPT_UNDO_MEMORY};

// The value in missing counts when the setting does not exist. Any non-zero number shows as
// checked, so a stored 2 appears ticked and, left so, is written back as 1 by Apply.
void Check(HWND page, int control, const char* setting, uint32_t missing) {
    CheckDlgButton(page, control, ReadNumberSetting(0, kModuleName, setting, missing) ? BST_CHECKED : BST_UNCHECKED);
}

// The journal's bound in MiB, within its limits.
void ShowUndoMemory(HWND page) {
    char text[kDelayTextSize];
    // The bound is held in bytes, so 8388608 is shown as 8.
    FormatText(text, sizeof text, "%u", static_cast<unsigned>(UndoMemoryBound() / (1024 * 1024)));
    // Holds for what the user enters, at most 9999; text set by the program is not cut by it.
    SendDlgItemMessageA(page, IDC_OPT_UNDO_MEMORY, EM_LIMITTEXT, 4, 0);
    SetDlgItemTextA(page, IDC_OPT_UNDO_MEMORY, text);
}

void ApplyUndoMemory(HWND page) {
    char text[kDelayTextSize] = "";
    GetDlgItemTextA(page, IDC_OPT_UNDO_MEMORY, text, sizeof text);
    uint32_t mebibytes = 0;
    // Text that cannot be read as a number falls back to the minimum instead of keeping the stored
    // bound.
    if (!ReadDecimalNumber(text, &mebibytes)) mebibytes = kMinUndoMemoryMiB;
    // The clamp works on the full 32 bits; narrowing to the setting's 16 bits first could turn a
    // large number into a small one.
    WriteWordSetting(0, kModuleName, kUndoMemorySetting, static_cast<uint16_t>(ClampUndoMemoryMiB(mebibytes)));
}

uint8_t CheckedByte(HWND page, int control) { return IsDlgButtonChecked(page, control) == BST_CHECKED ? 1 : 0; }

BOOL Initialise(HWND page) {
    Check(page, IDC_OPT_EXPAND_SETTINGS, "ExpandSettingsOnOpen", 0);
    Check(page, IDC_OPT_USE_KNOWN_MODULES, "UseKnownModList", 1);
    Check(page, IDC_OPT_WARN_ON_DELETE, "WarnOnDelete", 1);
    Check(page, IDC_OPT_USE_POPUPS, "UsePopUps", 0);
    {
        ReadValue core(0, kModuleName, "CoreModules");
        // No limit on the box: a list longer than it shows by default is kept whole.
        SendDlgItemMessageA(page, IDC_OPT_CORE_MODULES, EM_SETLIMITTEXT, 0, 0);
        // A missing or non-text list leaves the box empty. Apply passes over an empty box, so it
        // does not replace the stored value with nothing.
        if (core.ok() && core.value().type == kTypeString) SetDlgItemTextA(page, IDC_OPT_CORE_MODULES, core.value().text);
    }
    char delay[kDelayTextSize];
    FormatText(delay, sizeof delay, "%u", static_cast<unsigned>(ReadNumberSetting(0, kModuleName, "PopupDelay", kShownDelay)));
    SetDlgItemTextA(page, IDC_OPT_POPUP_DELAY, delay);
    SendDlgItemMessageA(page, IDC_OPT_POPUP_COLOUR, kSetColour, 0,
                        static_cast<LPARAM>(ReadNumberSetting(0, kModuleName, "PopupColour", kDefaultColour)));
    ShowUndoMemory(page);
    TranslateDialog(page);
    // TRUE lets the dialog manager set the default focus.
    return TRUE;
}

// Writes the settings whether or not they were changed, so a default that was only displayed
// becomes a stored value: with "UseKnownModList" missing, the box starts ticked and Apply stores
// 1.
void Apply(HWND page) {
    WriteByteSetting(0, kModuleName, "ExpandSettingsOnOpen", CheckedByte(page, IDC_OPT_EXPAND_SETTINGS));
    WriteByteSetting(0, kModuleName, "WarnOnDelete", CheckedByte(page, IDC_OPT_WARN_ON_DELETE));
    WriteByteSetting(0, kModuleName, "UseKnownModList", CheckedByte(page, IDC_OPT_USE_KNOWN_MODULES));
    WriteByteSetting(0, kModuleName, "UsePopUps", CheckedByte(page, IDC_OPT_USE_POPUPS));
    // Read whole: a cut list would lose the names past the cut on any Apply.
    std::string core = WindowText(GetDlgItem(page, IDC_OPT_CORE_MODULES));
    if (!core.empty()) WriteStringSetting(0, kModuleName, "CoreModules", core.c_str());
    char delay[kDelayTextSize] = "";
    GetDlgItemTextA(page, IDC_OPT_POPUP_DELAY, delay, sizeof delay);
    uint32_t seconds = 0;
    // Unreadable text is stored as 0; kShownDelay stands in only for a missing setting.
    if (!ReadDecimalNumber(delay, &seconds)) seconds = 0;
    WriteWordSetting(0, kModuleName, "PopupDelay", static_cast<uint16_t>(seconds));
    WriteDwordSetting(0, kModuleName, "PopupColour",
                      static_cast<uint32_t>(SendDlgItemMessageA(page, IDC_OPT_POPUP_COLOUR, kGetColour, 0, 0)));
    ApplyUndoMemory(page);
}

bool Watched(int control) {
    for (int watched : kWatchedControls)
        if (watched == control) return true;
    return false;
}

INT_PTR CALLBACK OptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return Initialise(page);
        case WM_COMMAND:
            // The parent is the property sheet, and PSM_CHANGED makes it enable Apply for this
            // page.
            if (Watched(LOWORD(wParam))) SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
            return TRUE;
        case WM_NOTIFY: {
            const NMHDR* notice = reinterpret_cast<const NMHDR*>(lParam);
            // Settings are written only on this notification, so cancelling the dialog leaves the
            // database as it was.
            if (notice->idFrom == 0 && notice->code == static_cast<UINT>(PSN_APPLY)) {
                Apply(page);
                return TRUE;
            }
            break;
        }
    }
    return FALSE;
}

}  // namespace

int OnOptionsInitialise(HostWParam options, HostLParam) {
    // Zeroed first, so fields not set below reach the host as 0. The record lives on the stack and
    // is gone once this handler returns.
    OptionsPage page = {};
    page.size = sizeof page;
    page.title = Translate("Korvane");
    page.dialogProc = reinterpret_cast<void*>(OptionsPageProc);
    page.dialogTemplate = MAKEINTRESOURCEA(IDD_OPTIONS);
    page.instance = gPlugin.instance;
    page.group = Translate("Plugins");
    page.flags = kPageFlags;
    // The event's wParam is passed on unchanged, as it ties the page to the options dialog being
    // built.
    CallHostService("Opt/AddPage", options, reinterpret_cast<HostLParam>(&page));
    return 0;
}
