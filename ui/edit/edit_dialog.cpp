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
#include "ui/edit/edit_refusals.h"
#include "ui/edit/typed_number.h"
#include "ui/main/settings_list.h"
#include "ui/messages.h"
#include "ui/window_text.h"
#include "ui/translate_dialog.h"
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
// An OK is being carried out: a second OK while its question is open does nothing.
bool gSaving = false;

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
    TranslateDialog(dialog);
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

uint32_t NumberOf(const SettingValue& value) {
    switch (value.type) {
        case kTypeByte: return value.byteValue;
        case kTypeWord: return value.wordValue;
        default: return value.dwordValue;
    }
}

// Reads the value text as a number of the chosen type; false, with the user
// told why, when it is none or does not fit.
bool ReadNumber(HWND dialog, const std::string& text, uint8_t type, uint32_t* number) {
    bool hexadecimal = Checked(dialog, IDC_EDIT_HEX);
    TypedNumber read =
        ReadTypedNumber(text.c_str(), type, hexadecimal ? NumberBase::kHexadecimal : NumberBase::kDecimal);
    switch (read.result) {
        case TypedNumber::kFits:
            *number = read.value;
            return true;
        case TypedNumber::kDoesNotFit:
            ShowDoesNotFit(text, type);
            return false;
        default:
            ShowError(hexadecimal ? "Value Data is not a hexadecimal number!" : "Value Data is not a decimal number!");
            return false;
    }
}

// The dialog gives back what it was opened with: the same name, type and value.
bool Unchanged(const EditSettingData& data, const std::string& name, const SettingValue& value) {
    if (!data.setting[0] || name != data.setting || value.type != data.value.type) return false;
    if (value.type == kTypeString) return strcmp(value.text, data.value.text ? data.value.text : "") == 0;
    return NumberOf(value) == NumberOf(data.value);
}

bool SettingExists(const EditSettingData& data, const std::string& name) {
    return ReadValue(data.contact, data.module, name.c_str()).ok();
}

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
    if (type != kTypeString && !ReadNumber(dialog, text, type, &number)) return false;
    SettingValue value = type == kTypeString ? StringValue(text.c_str()) : NumberValue(type, number);
    if (Unchanged(data, name, value)) return true;
    bool named = data.setting[0] && name == data.setting;
    // Another setting under the typed name is replaced only when the user says so.
    bool replacing = !named && SettingExists(data, name);
    if (replacing && !ConfirmReplaceSetting(name.c_str())) return false;
    // The question let other messages in: the dialog may have been closed meanwhile.
    if (replacing && (!IsWindow(dialog) || DataOf(dialog) != &data)) return false;
    const char* renamed = data.setting[0] && !named ? data.setting : nullptr;
    bool retyped = IsNumberType(data.value.type) && type != data.value.type;
    const char* replaced = retyped || replacing ? name.c_str() : nullptr;
    UndoStep step(renamed ? UndoLabel("Rename setting \"%s\" to \"%s\"", data.setting, name.c_str())
                  : data.setting[0] ? UndoLabel("Edit setting \"%s\"", name.c_str())
                                    : UndoLabel("New setting \"%s\"", name.c_str()));
    // A write the host did not store leaves what was there, and the dialog
    // stays open with what the user typed.
    Replaced result = DeleteThenWrite(data.contact, data.module, {renamed, replaced}, name.c_str(), value);
    ReportReplaced(result);
    // A new or renamed setting's row is where the user looks next.
    if (result == Replaced::kStored && (renamed || !data.setting[0])) ShowStoredSetting(data.contact, data.module, name.c_str());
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
                case IDOK: {
                    if (gSaving || !DataOf(dialog)) break;
                    gSaving = true;
                    bool saved = Save(dialog, *DataOf(dialog));
                    gSaving = false;
                    if (saved) DestroyWindow(dialog);
                    break;
                }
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
