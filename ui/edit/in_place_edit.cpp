#include "ui/edit/in_place_edit.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "db/host_limits.h"
#include "db/read_value.h"
#include "db/replace_setting.h"
#include "db/value_text.h"
#include "plugin/host.h"
#include "ui/edit/edit_refusals.h"
#include "ui/edit/in_place_rules.h"
#include "ui/keys.h"
#include "ui/main/settings_list.h"
#include "ui/window_text.h"
#include "undo/journal.h"
#include "undo/label.h"
#include "ui/subclass.h"

namespace {

// The open editor's text as it stood when it opened: committed unchanged, it writes nothing.
std::string gOpeningText;
// A commit is asking or refusing: the clicks its message box lets through commit nothing more.
bool gCommitting = false;

const size_t kNumberTextSize = 16;

InPlaceEditData* DataOf(HWND editor) {
    return reinterpret_cast<InPlaceEditData*>(GetWindowLongPtrA(editor, GWLP_USERDATA));
}

bool CellRect(HWND list, int row, int column, RECT* cell) {
    cell->top = column;
    cell->left = LVIR_LABEL;
    return SendMessageA(list, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(cell)) != 0;
}

// Text, styles and place of the editor; false for a type that is not edited here.
bool EditorLook(const SettingValue& value, int column, const char* name, const RECT& cell, std::string* text,
                DWORD* style, RECT* place) {
    *style = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    *place = cell;
    char number[kNumberTextSize];
    switch (value.type) {
        case kTypeByte: FormatText(number, sizeof number, "%u", static_cast<unsigned>(value.byteValue)); break;
        case kTypeWord: FormatText(number, sizeof number, "%u", static_cast<unsigned>(value.wordValue)); break;
        case kTypeDword: FormatText(number, sizeof number, "%ld", static_cast<long>(static_cast<int32_t>(value.dwordValue))); break;
        case kTypeString: break;
        default: return false;
    }
    if (column == 0) {
        *text = name;
    } else if (value.type == kTypeString) {
        *text = value.text ? value.text : "";
        *style |= WS_VSCROLL | ES_MULTILINE;
        int width = cell.right - cell.left;
        int height = cell.bottom - cell.top;
        place->right = cell.left + width * 3 / 2;
        place->bottom = cell.top + height * 3;
    } else {
        *text = number;
    }
    return true;
}

void CloseEditor(HWND editor) {
    InPlaceEditData* data = DataOf(editor);
    SetWindowLongPtrA(editor, GWLP_USERDATA, 0);
    free(data);
    SettingsListData* list = GetSettingsListData(GetParent(editor));
    if (list && list->inPlaceEditor == editor) list->inPlaceEditor = nullptr;
    DestroyWindow(editor);
}

bool Exists(const InPlaceEditData& data, const std::string& name) {
    return ReadValue(data.contact, data.module, name.c_str()).ok();
}

// The value moves to the typed name; the old name goes only once the value
// stands under the new one, so a refused write loses nothing. Another setting
// under the typed name is replaced only when the user says so; false keeps
// the editor open.
bool Rename(HWND editor, const InPlaceEditData& data, const SettingValue& value, const std::string& name) {
    if (name.empty() || name == data.setting) return true;
    if (value.type != kTypeByte && value.type != kTypeWord && value.type != kTypeDword && value.type != kTypeString)
        return true;
    if (name.size() > kMaxSettingNameLength) {
        ShowError("The setting name is too long!");
        return true;
    }
    if (Exists(data, name)) {
        if (!ConfirmReplaceSetting(name.c_str())) return false;
        // Cancelled while the question was open: the answer comes too late.
        if (!IsWindow(editor) || !DataOf(editor)) return true;
        // The other setting goes first, so its row leaves with its type; a
        // refused write puts it back.
        Replaced result = DeleteThenWrite(data.contact, data.module, {name.c_str()}, name.c_str(), value);
        ReportReplaced(result);
        if (result != Replaced::kStored) return true;
    } else {
        WriteSettingValue(data.contact, data.module, name.c_str(), value);
    }
    if (!Exists(data, name)) return true;
    DeleteSetting(data.contact, data.module, data.setting);
    ShowStoredSetting(data.contact, data.module, name.c_str());
    return true;
}

// A value that replaces the setting's type is written after the old one is
// deleted; a write the host does not store puts the old one back.
void Replace(const InPlaceEditData& data, bool deleteFirst, const SettingValue& value) {
    ReportReplaced(DeleteThenWrite(data.contact, data.module, {deleteFirst ? data.setting : nullptr}, data.setting, value));
}

// False when the text is refused: the editor stays open with it.
bool CommitData(HWND editor, const InPlaceEditData& data, uint8_t currentType, const std::string& text) {
    DataCommit commit = DecideDataCommit(text, currentType);
    switch (commit.action) {
        case DataCommit::kNumber:
            Replace(data, commit.deleteFirst, NumberValue(commit.type, commit.number));
            break;
        case DataCommit::kString:
            Replace(data, commit.deleteFirst, StringValue(commit.text.c_str()));
            break;
        case DataCommit::kWholeText:
            WriteEditTextAsString(editor, data.contact, data.module, data.setting);
            break;
        case DataCommit::kUnreadable:
            ShowError("The value is not a number: nothing was stored.");
            return false;
        case DataCommit::kDoesNotFit:
            ShowDoesNotFit(text, commit.type);
            return false;
        case DataCommit::kNothing:
            break;
    }
    return true;
}

// False when the editor is to stay open.
bool CommitText(HWND editor, const InPlaceEditData& data, const std::string& text) {
    // Untouched, the text writes nothing: a DWORD shown as -1 is not made a text.
    if (text == gOpeningText) return true;
    ReadValue read(data.contact, data.module, data.setting);
    if (!read.ok()) return true;
    // One step for what the commit writes; a commit that writes nothing leaves none.
    UndoStep step(data.column == 0 ? UndoLabel("Rename setting \"%s\" to \"%s\"", data.setting, text.c_str())
                                   : UndoLabel("Edit setting \"%s\"", data.setting));
    if (data.column == 0) return Rename(editor, data, read.value(), text);
    return CommitData(editor, data, read.value().type, text);
}

void Commit(HWND editor) {
    if (gCommitting) return;
    InPlaceEditData* data = DataOf(editor);
    bool close = true;
    if (data) {
        InPlaceEditData copy = *data;
        gCommitting = true;
        close = CommitText(editor, copy, WindowText(editor));
        gCommitting = false;
    }
    // A question or a refusal let other messages in: the editor may be gone already.
    if (close && IsWindow(editor) && DataOf(editor) == data) CloseEditor(editor);
}

// Enter never reaches the edit control: released, it commits. Ctrl+Enter
// breaks the line in the STRING editor and does nothing in the others.
void PressEnter(HWND editor) {
    bool control = KeyHeld(VK_CONTROL);
    if (control && (GetWindowLongA(editor, GWL_STYLE) & ES_MULTILINE))
        SendMessageA(editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("\r\n"));
}

}  // namespace

void BeginInPlaceEdit(HWND list, int row, int column) {
    SettingsListData* listData = GetSettingsListData(list);
    if (!listData) return;
    InPlaceEditData* data = static_cast<InPlaceEditData*>(calloc(1, sizeof(InPlaceEditData)));
    if (!data) return;
    if (listData->inPlaceEditor) SendMessageA(listData->inPlaceEditor, WM_COMMAND, IDCANCEL, 0);
    std::string rowName = SettingRowName(list, row);
    const char* name = rowName.c_str();
    RECT cell;
    // Names that do not fit the record are not edited here; the dialog still edits them.
    bool fits = strlen(name) < kInPlaceNameSize && strlen(listData->module) < kInPlaceNameSize;
    if (!name[0] || !fits || !CellRect(list, row, column, &cell)) {
        free(data);
        return;
    }
    ReadValue read(listData->contact, listData->module, name);
    std::string text;
    DWORD style = 0;
    RECT place;
    if (!read.ok() || !EditorLook(read.value(), column, name, cell, &text, &style, &place)) {
        free(data);
        return;
    }
    data->contact = listData->contact;
    FormatText(data->module, sizeof data->module, "%s", listData->module);
    FormatText(data->setting, sizeof data->setting, "%s", name);
    data->row = row;
    data->column = column;
    HWND editor = CreateWindowExA(0, "EDIT", "", style, place.left, place.top, place.right - place.left,
                                  place.bottom - place.top, list, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!editor) {
        free(data);
        return;
    }
    // The control's own limit (about 30,000 characters) holds back a longer
    // text given at its creation, and Enter would then store what is left.
    SendMessageA(editor, EM_SETLIMITTEXT, 0, 0);
    SetWindowTextA(editor, text.c_str());
    gOpeningText = WindowText(editor);
    listData->inPlaceEditor = editor;
    SubclassControl(editor, InPlaceEditProc);
    SendMessageA(editor, WM_USER, 0, reinterpret_cast<LPARAM>(data));
}

LRESULT CALLBACK InPlaceEditProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_USER:
            SetWindowLongPtrA(editor, GWLP_USERDATA, lParam);
            SetFocus(editor);
            SendMessageA(editor, WM_SETFONT, SendMessageA(GetParent(editor), WM_GETFONT, 0, 0), TRUE);
            SendMessageA(editor, EM_SETSEL, 0, -1);
            break;
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS;
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                PressEnter(editor);
                return 0;
            }
            break;
        case WM_CHAR:
            // Enter's character (CR, or LF with Ctrl) would replace the selection.
            if (wParam == '\r' || wParam == '\n') return 0;
            break;
        case WM_KEYUP:
            if (wParam == VK_RETURN && !KeyHeld(VK_CONTROL)) {
                SendMessageA(editor, WM_COMMAND, IDOK, 0);
                return 0;   // the editor is gone
            }
            if (wParam == VK_ESCAPE) {
                SendMessageA(editor, WM_COMMAND, IDCANCEL, 0);
                return 0;
            }
            break;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK && lParam == 0) {
                Commit(editor);
                return 0;
            }
            if (LOWORD(wParam) == IDCANCEL && lParam == 0) {
                CloseEditor(editor);
                return 0;
            }
            break;
        case WM_NCDESTROY: {
            // Destroyed with its list (the main window closing): the record still goes.
            free(DataOf(editor));
            SetWindowLongPtrA(editor, GWLP_USERDATA, 0);
            break;
        }
    }
    return CallPreviousProc(editor, message, wParam, lParam);
}

void WriteEditTextAsString(HWND editor, HostContact contact, const char* module, const char* setting) {
    ReadValue read(contact, module, setting);
    if (!read.ok()) return;
    std::string text = WindowText(editor);
    const char* replaced = read.value().type != kTypeString ? setting : nullptr;
    ReportReplaced(DeleteThenWrite(contact, module, {replaced}, setting, StringValue(text.c_str())));
}
