/*
 * Carries settings text between the Windows clipboard and the module shown in the list or the item
 * selected in the tree. RunClipboardCommand picks the path. Copies build one string, with the
 * export's own text functions or as paths, and end in PutClipboardText. A paste runs the other
 * way: TakeClipboardText, a module header put in front where the text has none, then the importer.
 */
#include "ui/edit/clipboard_commands.h"

#include <commctrl.h>

#include <cstring>
#include <vector>

#include "db/names.h"
#include "ops/contact_label.h"
#include "plugin/host.h"
#include "res/resource.h"
#include "transfer/import_file.h"
#include "transfer/settings_text.h"
#include "ui/main/settings_list.h"
#include "ui/main/selection.h"
#include "ui/main/tree.h"

namespace {

const char kLineEnd[] = "\r\n";

// The label the tree shows for the shown module's contact: the parent of the
// selected module item, or the export's label when the tree offers none.
std::string ShownContactLabel(HWND mainWindow, HostContact contact) {
    if (contact == 0) return Translate("Settings");
    std::string shown = SelectedModuleContactLabel(mainWindow, contact);
    if (!shown.empty()) return shown;
    char exported[kContactLabelSize] = "";
    ContactLabel(contact, exported, sizeof exported);
    return exported;
}

void CopyRows(HWND mainWindow, bool paths) {
    HWND list = GetDlgItem(mainWindow, IDC_SETTINGS);
    const SettingsListData* data = GetSettingsListData(list);
    std::vector<std::string> names = SelectedSettingNames(list);
    if (!data || !data->module || names.empty()) return;
    if (!paths) {
        PutClipboardText(mainWindow, SettingLinesOf(data->contact, data->module, names));
        return;
    }
    std::string prefix = ShownContactLabel(mainWindow, data->contact) + "\\" + data->module + "\\";
    std::string text;
    // The line end goes between paths, not after the last, so names a and b of module M under
    // label L give "L\M\a", CR LF, "L\M\b", and a single path pastes without a line break.
    for (const std::string& name : names) text += (text.empty() ? "" : kLineEnd) + prefix + name;
    PutClipboardText(mainWindow, text);
}

// A module item: that module's export; a contact or "Settings": the contact's.
void CopyTreeItem(HWND mainWindow) {
    char label[kTreeLabelSize] = "";
    TreeItemData* data = nullptr;
    if (!SelectedTreeItem(mainWindow, label, sizeof label, &data)) return;
    if (data->kind == kItemContacts) return;
    NameList modules;
    if (!ListModules(&modules)) {
        FreeNameList(&modules);
        ShowError("Error Loading Module List");
        return;
    }
    // For a module item the label doubles as the module name; null asks for every module of the
    // contact. The list is an input here, so it is freed only afterwards.
    std::string text = SettingsTextOf(data->contact, IsModuleItem(data) ? label : nullptr, modules);
    FreeNameList(&modules);
    PutClipboardText(mainWindow, text);
}

// Blank text counts as having a header, so nothing is put before it. Both words compared are 8
// characters long, hence the fixed length.
bool HasModuleHeaderFirst(const std::string& text) {
    size_t at = text.find_first_not_of("\r\n");
    if (at == std::string::npos) return true;
    return text[at] == '[' || text.compare(at, 8, "Settings") == 0 || text.compare(at, 8, "CONTACT:") == 0;
}

// The clipboard's settings text goes into the shown contact; lines before
// any header go to the shown module.
void Paste(HWND mainWindow) {
    HWND list = GetDlgItem(mainWindow, IDC_SETTINGS);
    const SettingsListData* data = GetSettingsListData(list);
    std::string text;
    if (!data || !data->module || !TakeClipboardText(mainWindow, &text) || text.empty()) return;
    // With module M shown, "a=b5" becomes "[M]", CR LF, "a=b5".
    if (!HasModuleHeaderFirst(text)) text = std::string("[") + data->module + "]" + kLineEnd + text;
    std::vector<char> buffer(text.begin(), text.end());
    // The importer gets no length, and the copied range leaves out the string's terminator, so it
    // is added here.
    buffer.push_back(0);
    ImportSettings(data->contact, buffer.data());
}

}  // namespace

bool PutClipboardText(HWND owner, const std::string& text) {
    // SetClipboardData needs a movable block, and CF_TEXT ends at a zero, hence the extra byte.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!memory) return false;
    char* bytes = static_cast<char*>(GlobalLock(memory));
    if (!bytes) {
        GlobalFree(memory);
        return false;
    }
    memcpy(bytes, text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    // Emptying must come before SetClipboardData: it makes the owner window the clipboard's owner.
    // The old contents are lost even if the next call fails.
    EmptyClipboard();
    bool put = SetClipboardData(CF_TEXT, memory) != nullptr;
    CloseClipboard();
    if (!put) GlobalFree(memory);      // the clipboard owns it only once it is taken
    return put;
}

// False also when the clipboard holds no text, and *text then stays as it was. Empty text gives
// true, so Paste tests for it separately.
bool TakeClipboardText(HWND owner, std::string* text) {
    if (!OpenClipboard(owner)) return false;
    HANDLE memory = GetClipboardData(CF_TEXT);
    const char* bytes = memory ? static_cast<const char*>(GlobalLock(memory)) : nullptr;
    if (bytes) {
        // The text ends at its zero or at the block's end, whichever comes first.
        size_t size = GlobalSize(memory);
        *text = std::string(bytes, strnlen(bytes, size));
        // The block still belongs to the clipboard: it is unlocked but not freed, and its bytes
        // had to be copied before the clipboard closes.
        GlobalUnlock(memory);
    }
    CloseClipboard();
    return bytes != nullptr;
}

void RunClipboardCommand(HWND mainWindow, int command, bool fromTree) {
    switch (command) {
        case ID_EDIT_COPY:
            if (fromTree) {
                CopyTreeItem(mainWindow);
            } else {
                CopyRows(mainWindow, false);
            }
            break;
        case ID_EDIT_COPY_PATH:
            CopyRows(mainWindow, true);
            break;
        case ID_EDIT_PASTE:
            Paste(mainWindow);
            break;
    }
}
