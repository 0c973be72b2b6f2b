#include "ui/edit/edit_dialog.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "db/names.h"
#include "db/host_limits.h"
#include "db/number_text.h"
#include "db/read_value.h"
#include "db/replace_setting.h"
#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "ui/edit/in_place_rules.h"
#include "ui/main/settings_list.h"
#include "ui/window_text.h"
#include "undo/journal.h"
#include "undo/label.h"

namespace {

const int kTypeButtons[] = {IDC_EDIT_TYPE_BYTE, IDC_EDIT_TYPE_WORD, IDC_EDIT_TYPE_DWORD, IDC_EDIT_TYPE_STRING};
// Shown in the number layout only; the text box 1007 takes their place.
const int kNumberLayout[] = {IDC_EDIT_VALUE, IDC_EDIT_HEX, IDC_EDIT_DECIMAL, IDC_EDIT_BASE_GROUP, IDC_EDIT_TYPE_GROUP,
                             IDC_EDIT_TYPE_BYTE, IDC_EDIT_TYPE_WORD, IDC_EDIT_TYPE_DWORD, IDC_EDIT_TYPE_STRING};
const size_t kConvertedTextSize = 32;
const size_t kTitleSize = 64;

// The record the last dialog took at its initialisation; compared, never read.
const EditSettingData* gTaken = nullptr;

void FreeData(EditSettingData* data) {
    if (!data) return;
    if (data->value.type == kTypeString) free(data->value.text);
    free(data->module);
    free(data->setting);
    free(data);
}

// A record holding its own copies; none when memory ran out.
EditSettingData* MakeData(HostContact contact, const char* module, const char* setting, const SettingValue& value) {
    EditSettingData* data = static_cast<EditSettingData*>(calloc(1, sizeof(EditSettingData)));
    if (!data) return nullptr;
    data->contact = contact;
    data->value.type = value.type;
    switch (value.type) {
        case kTypeByte: data->value.byteValue = value.byteValue; break;
        case kTypeWord: data->value.wordValue = value.wordValue; break;
        case kTypeDword: data->value.dwordValue = value.dwordValue; break;
        case kTypeString: data->value.text = CopyText(value.text ? value.text : ""); break;
        default: break;     // a blob's bytes are never needed: it is not edited here
    }
    data->module = CopyText(module);
    data->setting = CopyText(setting);
    if (!data->module || !data->setting || (value.type == kTypeString && !data->value.text)) {
        FreeData(data);
        return nullptr;
    }
    return data;
}

EditSettingData* DataOf(HWND dialog) { return reinterpret_cast<EditSettingData*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

std::string TextOf(HWND dialog, int control) { return WindowText(GetDlgItem(dialog, control)); }

bool Checked(HWND dialog, int control) { return IsDlgButtonChecked(dialog, control) == BST_CHECKED; }

void CheckOnly(HWND dialog, const int* group, size_t count, int control) {
    for (size_t i = 0; i < count; ++i) CheckDlgButton(dialog, group[i], group[i] == control ? BST_CHECKED : BST_UNCHECKED);
}

void ShowNumberLayout(HWND dialog, bool numbers) {
    for (int control : kNumberLayout) ShowWindow(GetDlgItem(dialog, control), numbers ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDC_EDIT_STRING), numbers ? SW_HIDE : SW_SHOW);
}

void SetTitle(HWND dialog, const char* type, bool existing) {
    char title[kTitleSize];
    FormatText(title, sizeof title, existing ? "Edit %s value" : "New %s value", type);
    SetWindowTextA(dialog, Translate(title));
}

// The type OK writes: Byte, else Word, else Dword, otherwise STRING.
uint8_t ChosenType(HWND dialog) {
    if (Checked(dialog, IDC_EDIT_TYPE_BYTE)) return kTypeByte;
    if (Checked(dialog, IDC_EDIT_TYPE_WORD)) return kTypeWord;
    if (Checked(dialog, IDC_EDIT_TYPE_DWORD)) return kTypeDword;
    return kTypeString;
}

void SetUpNumber(HWND dialog, const EditSettingData& data, int typeButton, bool hexadecimal) {
    ShowNumberLayout(dialog, true);
    CheckOnly(dialog, kTypeButtons, 4, typeButton);
    CheckRadioButton(dialog, IDC_EDIT_HEX, IDC_EDIT_DECIMAL, hexadecimal ? IDC_EDIT_HEX : IDC_EDIT_DECIMAL);
    if (!data.setting[0]) return;
    char text[kConvertedTextSize];
    const SettingValue& v = data.value;
    if (v.type == kTypeByte) FormatText(text, sizeof text, "%u", static_cast<unsigned>(v.byteValue));
    if (v.type == kTypeWord) FormatText(text, sizeof text, "%u", static_cast<unsigned>(v.wordValue));
    if (v.type == kTypeDword) FormatText(text, sizeof text, "%X", static_cast<unsigned>(v.dwordValue));
    SetDlgItemTextA(dialog, IDC_EDIT_VALUE, text);
}

BOOL Initialise(HWND dialog, EditSettingData* data) {
    gTaken = data;
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(data));
    bool existing = data->setting[0] != 0;
    // A STRING may be far longer than the box's own limit (about 30,000
    // characters), which would refuse every key typed into a long text.
    SendDlgItemMessageA(dialog, IDC_EDIT_STRING, EM_SETLIMITTEXT, 0, 0);
    switch (data->value.type) {
        case kTypeByte: SetUpNumber(dialog, *data, IDC_EDIT_TYPE_BYTE, false); SetTitle(dialog, "BYTE", existing); break;
        case kTypeWord: SetUpNumber(dialog, *data, IDC_EDIT_TYPE_WORD, false); SetTitle(dialog, "WORD", existing); break;
        case kTypeDword: SetUpNumber(dialog, *data, IDC_EDIT_TYPE_DWORD, true); SetTitle(dialog, "DWORD", existing); break;
        case kTypeString:
            ShowNumberLayout(dialog, false);
            SetTitle(dialog, "STRING", existing);
            if (existing) SetDlgItemTextA(dialog, IDC_EDIT_STRING, data->value.text);
            break;
        case kTypeBlob:
            DestroyWindow(dialog);      // a blob cannot be edited here
            return TRUE;
        default:
            break;
    }
    if (existing) SetDlgItemTextA(dialog, IDC_EDIT_NAME, data->setting);
    TranslateDialogRequest request = {sizeof request, 0, dialog, nullptr};
    CallHostService("LangPack/TranslateDialog", 0, reinterpret_cast<HostLParam>(&request));
    return TRUE;
}

void OnTypeButton(HWND dialog, int button) {
    CheckOnly(dialog, kTypeButtons, 4, button);
    bool number = button != IDC_EDIT_TYPE_STRING;
    EnableWindow(GetDlgItem(dialog, IDC_EDIT_HEX), number);
    EnableWindow(GetDlgItem(dialog, IDC_EDIT_DECIMAL), number);
}

// Rewrites the value text in the newly chosen base. A click on the base that
// is already checked, or a text that is not a number, leaves the text alone.
void OnBaseButton(HWND dialog, int button) {
    bool already = Checked(dialog, button);
    CheckRadioButton(dialog, IDC_EDIT_HEX, IDC_EDIT_DECIMAL, button);
    std::string text = TextOf(dialog, IDC_EDIT_VALUE);
    if (already || text.empty()) return;
    uint32_t number = 0;
    char converted[kConvertedTextSize];
    if (button == IDC_EDIT_DECIMAL) {
        if (!ReadHexNumber(text.c_str(), &number)) return;
        FormatText(converted, sizeof converted, "%ld", static_cast<long>(static_cast<int32_t>(number)));
    } else {
        if (!ReadDecimalNumber(text.c_str(), &number)) return;
        FormatText(converted, sizeof converted, "%X", static_cast<unsigned>(number));
    }
    SetDlgItemTextA(dialog, IDC_EDIT_VALUE, converted);
}

bool IsNumberType(uint8_t type) { return type == kTypeByte || type == kTypeWord || type == kTypeDword; }

// Writes what the dialog shows. False, with the user told why, when nothing
// may be written yet: the dialog then stays open.
bool Save(HWND dialog, const EditSettingData& data) {
    std::string name = TextOf(dialog, IDC_EDIT_NAME);
    if (name.empty()) return true;
    if (name.size() > kMaxSettingNameLength) {
        ShowError("The setting name is too long!");
        return false;
    }
    bool stringLayout = IsWindowVisible(GetDlgItem(dialog, IDC_EDIT_STRING)) != FALSE;
    uint8_t type = ChosenType(dialog);
    std::string text = TextOf(dialog, stringLayout ? IDC_EDIT_STRING : IDC_EDIT_VALUE);
    if (text.empty()) text = stringLayout || type == kTypeString ? "" : "0";
    uint32_t number = 0;
    if (type != kTypeString) {
        bool hexadecimal = Checked(dialog, IDC_EDIT_HEX);
        bool read = hexadecimal ? ReadHexNumber(text.c_str(), &number) : ReadDecimalNumber(text.c_str(), &number);
        if (!read) {
            ShowError(hexadecimal ? "Value Data is not a hexadecimal number!" : "Value Data is not a decimal number!");
            return false;
        }
        number = CutToType(number, type);
    }
    const char* renamed = data.setting[0] && name != data.setting ? data.setting : nullptr;
    const char* retyped = IsNumberType(data.value.type) && type != data.value.type ? name.c_str() : nullptr;
    SettingValue value = type == kTypeString ? StringValue(text.c_str()) : NumberValue(type, number);
    UndoStep step(renamed ? UndoLabel("Rename setting \"%s\" to \"%s\"", data.setting, name.c_str())
                  : data.setting[0] ? UndoLabel("Edit setting \"%s\"", name.c_str())
                                    : UndoLabel("New setting \"%s\"", name.c_str()));
    // A write the host did not store leaves what was there, and the dialog
    // stays open with what the user typed.
    Replaced result = DeleteThenWrite(data.contact, data.module, {renamed, retyped}, name.c_str(), value);
    ReportReplaced(result);
    return result == Replaced::kStored;
}

HWND Create(EditSettingData* data, HWND owner) {
    gTaken = nullptr;
    HWND dialog = CreateDialogParamA(gPlugin.instance, MAKEINTRESOURCEA(IDD_EDIT_SETTING), owner, EditSettingProc,
                                     reinterpret_cast<LPARAM>(data));
    // A dialog that never started leaves the record to us; one that started
    // releases it itself, also when it closed at once (a blob).
    if (gTaken != data) FreeData(data);
    return dialog;
}

}  // namespace

uintptr_t OpenEditSettingDialog(HostContact contact, const char* module, const char* setting) {
    ReadValue read(contact, module, setting);
    if (!read.ok()) return 1;
    EditSettingData* data = MakeData(contact, module, setting, read.value());
    if (!data) return 0;
    return reinterpret_cast<uintptr_t>(Create(data, gPlugin.mainWindow));
}

HWND OpenNewSettingDialog(HostContact contact, const char* module, uint8_t type, HWND owner) {
    SettingValue value{};
    value.type = type;
    EditSettingData* data = MakeData(contact, module, "", value);
    if (!data) return nullptr;
    return Create(data, owner);
}

INT_PTR CALLBACK EditSettingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return Initialise(dialog, reinterpret_cast<EditSettingData*>(lParam));
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_EDIT_TYPE_BYTE:
                case IDC_EDIT_TYPE_WORD:
                case IDC_EDIT_TYPE_DWORD:
                case IDC_EDIT_TYPE_STRING:
                    OnTypeButton(dialog, LOWORD(wParam));
                    break;
                case IDC_EDIT_HEX:
                case IDC_EDIT_DECIMAL:
                    OnBaseButton(dialog, LOWORD(wParam));
                    break;
                case IDOK:
                    if (DataOf(dialog) && Save(dialog, *DataOf(dialog))) DestroyWindow(dialog);
                    break;
                case IDCANCEL:
                    DestroyWindow(dialog);
                    break;
            }
            return TRUE;
        case WM_DESTROY:
            // Every way out, the owner's closing included, releases the record.
            FreeData(DataOf(dialog));
            SetWindowLongPtrA(dialog, DWLP_USER, 0);
            return FALSE;
    }
    return FALSE;
}
