#include "ui/main/settings_list.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "watch/shown_changes.h"

namespace {

const ListColumn kColumns[] = {{"Name", 145}, {"Data", 145}, {"Type", 60}, {"Size", 80}};

// Small images by the value's type, in image list order.
const int kTypeIcons[] = {IDI_TYPE_BLOB, IDI_TYPE_BYTE, IDI_TYPE_WORD, IDI_TYPE_DWORD, IDI_TYPE_STRING};

int TypeImage(uint8_t type) {
    switch (type) {
        case kTypeBlob: return 0;
        case kTypeByte: return 1;
        case kTypeWord: return 2;
        case kTypeDword: return 3;
        default: return 4;
    }
}

void SetCell(HWND list, int row, int column, const char* text) {
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text);
    SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

int InsertRow(HWND list, const char* name) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = 0x7FFFFFFF;
    item.pszText = const_cast<char*>(name);
    return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

const size_t kRowNameSize = 256;        // a setting name, up to 255 bytes, and its zero

void ReadRowName(HWND list, int row, char* text, size_t size) {
    LVITEMA item = {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = static_cast<int>(size);
    text[0] = 0;
    SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Every row's name by its index, for a batch of changes: one pass over the
// rows instead of one search per change.
std::unordered_map<std::string, int> RowsByName(HWND list) {
    std::unordered_map<std::string, int> rows;
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    rows.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        char name[kRowNameSize];
        ReadRowName(list, row, name, sizeof name);
        rows.emplace(name, row);
    }
    return rows;
}

// Small batches are applied one change at a time; larger ones read the rows once.
const size_t kSmallBatch = 4;

// A new small image list of the five type icons, or none with the reason shown.
HIMAGELIST MakeTypeImages() {
    HIMAGELIST images = ImageList_Create(16, 16, ImageListColourFlags() | ILC_MASK, 5, 0);
    if (!images) {
        ShowError("Couldnt create the image list...");
        return nullptr;
    }
    for (int resource : kTypeIcons) {
        HICON icon = static_cast<HICON>(
            LoadImageA(gPlugin.instance, MAKEINTRESOURCEA(resource), IMAGE_ICON, 16, 16, 0));
        if (!icon) {
            ImageList_Destroy(images);
            return nullptr;
        }
        ImageList_AddIcon(images, icon);
        DestroyIcon(icon);
    }
    return images;
}

}  // namespace

UINT ImageListColourFlags() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    bool xpOrLater = version.dwMajorVersion > 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion >= 1);
    return xpOrLater ? ILC_COLOR32 : ILC_COLOR8;
}

SettingsListData* GetSettingsListData(HWND list) {
    return reinterpret_cast<SettingsListData*>(GetWindowLongPtrA(list, GWLP_USERDATA));
}

void SetupSettingsColumns(HWND list) { AddListColumns(list, kColumns, sizeof kColumns / sizeof kColumns[0]); }

void AddListColumns(HWND list, const ListColumn* columns, int count) {
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
    for (int index = 0; index < count; ++index) {
        const ListColumn& c = columns[index];
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.fmt = LVCFMT_LEFT;
        column.cx = c.width;
        column.pszText = const_cast<char*>(Translate(c.title));
        column.iSubItem = index;
        SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
    }
}

namespace {

// Empties the list and drops its record; what the list shows is left to the caller to publish.
void EmptySettingsList(HWND list) {
    SettingsListData* data = GetSettingsListData(list);
    if (data) {
        if (data->inPlaceEditor) SendMessageA(data->inPlaceEditor, WM_COMMAND, IDCANCEL, 0);
        SetWindowLongPtrA(list, GWLP_USERDATA, 0);
        free(data->module);
        free(data);
    }
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
}

}  // namespace

void ClearSettingsList(HWND list) {
    EmptySettingsList(list);
    SetNoShownModule();
}

void FillSettingsList(HWND list, HostContact contact, const char* module) {
    // Published before the names are read: a change made from here on is
    // queued for this fill, one made before it is in what the fill reads.
    SetShownModule(contact, module);
    NameList names;
    if (!ListSettings(contact, module, &names)) {
        FreeNameList(&names);
        const SettingsListData* shown = GetSettingsListData(list);
        if (shown) {
            SetShownModule(shown->contact, shown->module);
        } else {
            SetNoShownModule();
        }
        ShowError("Error Loading Setting List");
        return;
    }
    EmptySettingsList(list);
    SettingsListData* data = static_cast<SettingsListData*>(calloc(1, sizeof(SettingsListData)));
    if (data) {
        data->contact = contact;
        data->module = CopyText(module);
        data->inPlaceEditor = nullptr;
        data->lastClickedRow = kNoRow;
        if (!data->module) {
            free(data);
            data = nullptr;
        }
    }
    SetWindowLongPtrA(list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
    HIMAGELIST old = reinterpret_cast<HIMAGELIST>(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    if (old) {
        SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
        ImageList_Destroy(old);
    }
    HIMAGELIST images = MakeTypeImages();
    if (images) {
        SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
        // Rows go in with drawing suspended: a visible list redraws on every insert.
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        // The sorted list finds a new row's place from its first row on: rows
        // given last-first each land at the top at once.
        std::vector<const char*> order;
        for (NameNode* node = names.head; node; node = node->next) order.push_back(node->text);
        std::stable_sort(order.begin(), order.end(), [](const char* a, const char* b) { return _stricmp(a, b) > 0; });
        for (const char* name : order) {
            ReadValue read(contact, module, name);
            if (!read.ok()) continue;
            ShowSettingRow(list, contact, module, name, InsertRow(list, name));
        }
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
    }
    FreeNameList(&names);
}

void ShowSettingRow(HWND list, HostContact contact, const char* module, const char* setting, int row) {
    ReadValue read(contact, module, setting);
    if (!read.ok() || row < 0) return;
    const SettingValue& value = read.value();
    const char* type = TypeName(value.type);
    if (!type) return;
    std::vector<char> data(DataTextSize(value));
    char size[kSizeTextSize];
    FormatValueData(value, data.data(), data.size());
    FormatValueSize(value, size, sizeof size);
    LVITEMA image = {};
    image.mask = LVIF_IMAGE;
    image.iItem = row;
    image.iImage = TypeImage(value.type);
    SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&image));
    SetCell(list, row, 1, data.data());
    SetCell(list, row, 2, Translate(type));
    SetCell(list, row, 3, size);
}

// The list view's own search ignores case: each row it offers is checked
// byte for byte before it counts.
int FindSettingRow(HWND list, const char* name) {
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = name;
    int row = -1;
    for (;;) {
        row = static_cast<int>(
            SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&find)));
        if (row < 0) return kNoRow;
        char text[kRowNameSize];
        ReadRowName(list, row, text, sizeof text);
        if (strcmp(text, name) == 0) return row;
    }
}

void UpdateSettingRow(HWND list, HostContact contact, const char* module, const char* setting) {
    int row = FindSettingRow(list, setting);
    if (row < 0) row = InsertRow(list, setting);
    ShowSettingRow(list, contact, module, setting, row);
}

void FollowSettingRow(HWND list, HostContact contact, const char* module, const char* setting) {
    bool exists = ReadValue(contact, module, setting).ok();
    if (exists) {
        UpdateSettingRow(list, contact, module, setting);
        return;
    }
    int row = FindSettingRow(list, setting);
    if (row != kNoRow) SendMessageA(list, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
}

void FollowSettingRows(HWND list, const std::vector<std::string>& names) {
    const SettingsListData* shown = GetSettingsListData(list);
    if (!shown || names.empty()) return;
    HostContact contact = shown->contact;
    std::string module = shown->module;
    if (names.size() <= kSmallBatch) {
        for (const std::string& name : names) FollowSettingRow(list, contact, module.c_str(), name.c_str());
        return;
    }
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    std::unordered_map<std::string, int> rows = RowsByName(list);
    std::vector<int> gone;
    std::vector<const std::string*> added;
    for (const std::string& name : names) {
        auto row = rows.find(name);
        bool exists = ReadValue(contact, module.c_str(), name.c_str()).ok();
        if (row == rows.end()) {
            if (exists) added.push_back(&name);
        } else if (exists) {
            ShowSettingRow(list, contact, module.c_str(), name.c_str(), row->second);
        } else {
            gone.push_back(row->second);
        }
    }
    // From the bottom up, so that the rows still to go keep their places.
    std::sort(gone.rbegin(), gone.rend());
    for (int row : gone) SendMessageA(list, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
    for (const std::string* name : added)
        ShowSettingRow(list, contact, module.c_str(), name->c_str(), InsertRow(list, name->c_str()));
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}
