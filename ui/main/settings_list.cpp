#include "ui/main/settings_list.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"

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

int FindRow(HWND list, const char* name) {
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = name;
    return static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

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

void ClearSettingsList(HWND list) {
    SettingsListData* data = GetSettingsListData(list);
    if (data) {
        if (data->inPlaceEditor) SendMessageA(data->inPlaceEditor, WM_COMMAND, IDCANCEL, 0);
        SetWindowLongPtrA(list, GWLP_USERDATA, 0);
        free(data->module);
        free(data);
    }
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
}

void FillSettingsList(HWND list, HostContact contact, const char* module) {
    NameList names;
    if (!ListSettings(contact, module, &names)) {
        FreeNameList(&names);
        ShowError("Error Loading Setting List");
        return;
    }
    ClearSettingsList(list);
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

void UpdateSettingRow(HWND list, HostContact contact, const char* module, const char* setting) {
    int row = FindRow(list, setting);
    if (row < 0) row = InsertRow(list, setting);
    ShowSettingRow(list, contact, module, setting, row);
}
