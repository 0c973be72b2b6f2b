/*
 * Fills the settings list of the main window and keeps it up to date, sorted and filtered.
 * FillSettingsList reads the module's settings into `all`; ShowRows inserts those that pass the
 * filter into the control and notes them in `shown`, so a row number of the control is an index
 * into `shown`. Single changes end in PutRow or RemoveSettingRow, which alter both sequences and
 * the control together. The rows hang on a record in the control's user value, while the order,
 * the filter and the user's last place are file-wide and outlive it. Nothing here takes a lock.
 */
#include "ui/main/settings_list.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/host_limits.h"
#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "ui/list_order.h"
#include "watch/shown_changes.h"
#include "plugin/module_name.h"

namespace {

const size_t kTitleSize = 512;
const char kHiddenFormat[] = "%d settings hidden by the filter";

// The order here fixes the subitem numbers WriteTextCells uses: 1 for Data, 2 for Type, 3 for
// Size.
const ListColumn kColumns[] = {{"Name", 145}, {"Data", 145}, {"Type", 60}, {"Size", 80}};

// Small images by the value's type, in image list order.
const int kTypeIcons[] = {IDI_TYPE_BLOB, IDI_TYPE_BYTE, IDI_TYPE_WORD, IDI_TYPE_DWORD, IDI_TYPE_STRING};

// The numbers returned are positions in kTypeIcons, so the two have to be changed together. A type
// without a case of its own gets the string icon.
int TypeImage(uint8_t type) {
    switch (type) {
        case kTypeBlob: return 0;
        case kTypeByte: return 1;
        case kTypeWord: return 2;
        case kTypeDword: return 3;
        default: return 4;
    }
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
        // One missing icon drops the whole image list: leaving it out would shift the images after
        // it, and rows would show the icon of another type.
        if (!icon) {
            ImageList_Destroy(images);
            return nullptr;
        }
        // The image list keeps a copy of the picture, so the icon can be destroyed at once.
        ImageList_AddIcon(images, icon);
        DestroyIcon(icon);
    }
    return images;
}

// ---- the rows kept for the module shown ----

// What a row shows, and what it is sorted by.
struct Row {
    std::string name;
    std::string data;
    // Kept as a pointer, not copied: the text Translate returned has to outlive the row.
    const char* type;       // translated
    std::string size;
    uint8_t typeCode;
    // 0 for every other type.
    uint32_t number;        // BYTE, WORD, DWORD
    size_t bytes;           // the size column's number
};

}  // namespace

// Every row of the module in the sort order; `shown` holds those the filter
// lets through, in the same order, one per row of the list control.
struct ListRows {
    // Owns the rows. They are held by pointer so that sorting or inserting does not move them and
    // the pointers in `shown` stay good. A row has to leave `shown` before it is destroyed.
    std::vector<std::unique_ptr<Row>> all;
    std::vector<Row*> shown;
};

namespace {

// The order and the filter belong to the main window's list; one main window
// is open at a time.
struct ListView {
    int sortColumn = kSortName;
    bool descending = false;
    std::string filter;
};
ListView gView;

// The place the user had in the module shown last, kept over a clearing so
// that a refill of the same module (after a command rebuilt the tree) finds it.
struct Place {
    HostContact contact = 0;
    std::string module;
    // Tells a recorded place from a blank one, since contact 0 is a contact too.
    bool kept = false;
    std::vector<std::string> selected;
    std::string focused;
    std::string top;
    // Used when the row named by `top` is no longer shown.
    int topIndex = 0;
};
Place gPlace;

// False for a type the list does not show.
bool RowOf(const char* name, const SettingValue& value, Row* row) {
    const char* type = TypeName(value.type);
    if (!type) return false;
    // The buffer is sized for this one value, as the data text can be of any length.
    std::vector<char> data(DataTextSize(value));
    char size[kSizeTextSize];
    FormatValueData(value, data.data(), data.size());
    FormatValueSize(value, size, sizeof size);
    row->name = name;
    row->data = data.data();
    row->type = Translate(type);
    row->size = size;
    row->typeCode = value.type;
    row->number = value.type == kTypeByte ? value.byteValue : value.type == kTypeWord ? value.wordValue
                  : value.type == kTypeDword                  ? value.dwordValue
                                                              : 0;
    // A string counts its terminator: "abc" is 4 bytes, and a missing text counts 1, like an empty
    // one.
    row->bytes = value.type == kTypeBlob     ? value.blob.length
                 : value.type == kTypeString ? (value.text ? strlen(value.text) + 1 : 1)
                 : value.type == kTypeByte   ? 1
                 : value.type == kTypeWord   ? 2
                                             : 4;
    return true;
}

// False both when the setting cannot be read and when its type is not shown. FollowSettingRow has
// to tell the two apart, so it does its own reading.
bool ReadRow(HostContact contact, const char* module, const char* name, Row* row) {
    ReadValue read(contact, module, name);
    return read.ok() && RowOf(name, read.value(), row);
}

int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// Numbers by value and before every text; texts in natural order.
int CompareData(const Row& a, const Row& b) {
    // Numbers of different types compare with each other, so a BYTE of 9 comes before a DWORD of
    // 10. A blob is compared by its displayed text. In descending order the whole result is
    // reversed, and the texts come first.
    bool numberA = IsNumberType(a.typeCode), numberB = IsNumberType(b.typeCode);
    if (numberA != numberB) return numberA ? -1 : 1;
    if (numberA) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    return Sign(NaturalCompare(a.data.c_str(), b.data.c_str()));
}

int CompareBy(int column, const Row& a, const Row& b) {
    // The name column has no case below: the result stays 0 and the comparison of names at the end
    // decides.
    int result = 0;
    switch (column) {
        case kSortData: result = CompareData(a, b); break;
        case kSortType: result = Sign(NaturalCompare(a.type, b.type)); break;
        case kSortSize: result = a.bytes < b.bytes ? -1 : a.bytes > b.bytes ? 1 : 0; break;
        default: break;
    }
    // Rows equal in the column keep the order of their names.
    return result ? result : Sign(NaturalCompare(a.name.c_str(), b.name.c_str()));
}

// Two rows that compare equal give false either way round, in both directions of sorting, as
// stable_sort and upper_bound require. The answer depends on gView, so after a change of column or
// direction `all` has to be sorted again before a row is placed by search.
bool Before(const Row* a, const Row* b) {
    int result = CompareBy(gView.sortColumn, *a, *b);
    return gView.descending ? result > 0 : result < 0;
}

// Looks in the name and the data text, not in the type or the size. An empty filter lets every row
// through.
bool Passes(const Row& row) {
    return gView.filter.empty() || ContainsIgnoringCase(row.name.c_str(), gView.filter.c_str()) ||
           ContainsIgnoringCase(row.data.c_str(), gView.filter.c_str());
}

// The Data, Type and Size cells.
void WriteTextCells(HWND list, int index, const Row& row) {
    SetListCell(list, index, 1, row.data.c_str());
    SetListCell(list, index, 2, row.type);
    SetListCell(list, index, 3, row.size.c_str());
}

// Leaves the name cell alone: it is the key a row is found by, and a row is only rewritten for the
// same setting.
void WriteCells(HWND list, int index, const Row& row) {
    LVITEMA image = {};
    image.mask = LVIF_IMAGE;
    image.iItem = index;
    image.iImage = TypeImage(row.typeCode);
    SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&image));
    WriteTextCells(list, index, row);
}

void InsertListRow(HWND list, int index, const Row& row) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = index;
    item.pszText = const_cast<char*>(row.name.c_str());
    item.iImage = TypeImage(row.typeCode);
    // The control answers with the place it really used, or a negative number when the insert
    // failed; then there is no row to write cells into.
    index = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (index >= 0) WriteTextCells(list, index, row);
}

// The list places rows where it is told: its own sorting would put them
// elsewhere than the rows kept here.
void TakeOverOrder(HWND list) {
    LONG_PTR style = GetWindowLongPtrA(list, GWL_STYLE);
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING | LVS_NOSORTHEADER))
        SetWindowLongPtrA(list, GWL_STYLE, style & ~(LVS_SORTASCENDING | LVS_SORTDESCENDING | LVS_NOSORTHEADER));
    // A header made while the list had LVS_NOSORTHEADER lacks HDS_BUTTONS, and without it a click
    // on a column title is not reported.
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    if (header) {
        LONG_PTR headerStyle = GetWindowLongPtrA(header, GWL_STYLE);
        if (!(headerStyle & HDS_BUTTONS)) SetWindowLongPtrA(header, GWL_STYLE, headerStyle | HDS_BUTTONS);
    }
}


// Rows are remembered by name, because their numbers change with the order, the filter and the
// settings themselves. It has to be called while the record and the control's rows are both still
// there.
Place PlaceOf(HWND list) {
    Place place;
    const SettingsListData* data = GetSettingsListData(list);
    if (!data || !data->module) return place;
    place.contact = data->contact;
    place.module = data->module;
    place.kept = true;
    place.selected = SelectedSettingNames(list);
    int focused = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (focused >= 0) place.focused = SettingRowName(list, focused);
    place.topIndex = static_cast<int>(SendMessageA(list, LVM_GETTOPINDEX, 0, 0));
    // An empty list gives top index 0 with no row behind it, so the name is read only for a row
    // that exists.
    if (place.topIndex >= 0 && place.topIndex < ListView_GetItemCount(list))
        place.top = SettingRowName(list, place.topIndex);
    return place;
}

// Compares case exactly and sees only rows the filter lets through. The result is also the row
// number in the control.
int ShownIndex(const ListRows& rows, const std::string& name) {
    for (size_t i = 0; i < rows.shown.size(); ++i)
        if (rows.shown[i]->name == name) return static_cast<int>(i);
    return kNoRow;
}

void ScrollToTop(HWND list, int index) {
    int count = ListView_GetItemCount(list);
    // After ShowRows the list stands at its top, so index 0 needs no scrolling.
    if (index <= 0 || count == 0) return;
    // The list may have become shorter since the place was recorded.
    if (index >= count) index = count - 1;
    RECT first = {};
    // LVM_GETITEMRECT reads from `left` which rectangle is wanted, then overwrites it with the
    // answer.
    first.left = LVIR_BOUNDS;
    if (!SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first))) return;
    int height = first.bottom - first.top;
    int now = static_cast<int>(SendMessageA(list, LVM_GETTOPINDEX, 0, 0));
    // In report view the distance is given in pixels: with rows 17 high, going from row 0 to row
    // 10 scrolls by 170.
    if (height > 0) SendMessageA(list, LVM_SCROLL, 0, (index - now) * height);
}

void RestorePlace(HWND list, const ListRows& rows, const Place& place) {
    // Names that are gone or filtered out are skipped, and the others are selected again.
    for (const std::string& name : place.selected) {
        int index = ShownIndex(rows, name);
        if (index != kNoRow) ListView_SetItemState(list, index, LVIS_SELECTED, LVIS_SELECTED);
    }
    int focused = place.focused.empty() ? kNoRow : ShownIndex(rows, place.focused);
    if (focused != kNoRow) {
        ListView_SetItemState(list, focused, LVIS_FOCUSED, LVIS_FOCUSED);
        // The selection mark is where a Shift selection starts from; without this it would not
        // match the focused row.
        SendMessageA(list, LVM_SETSELECTIONMARK, 0, focused);
    }
    int top = place.top.empty() ? kNoRow : ShownIndex(rows, place.top);
    ScrollToTop(list, top != kNoRow ? top : place.topIndex);
}

// The rows the filter lets through, put into the list control afresh.
void ShowRows(HWND list, ListRows& rows) {
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    rows.shown.clear();
    for (const auto& row : rows.all) {
        if (!Passes(*row)) continue;
        // The size of `shown` before the push is the new row's number in the control, which keeps
        // the two in step.
        InsertListRow(list, static_cast<int>(rows.shown.size()), *row);
        rows.shown.push_back(row.get());
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    // Turning drawing on again does not repaint what was changed meanwhile, so the whole list is
    // invalidated.
    InvalidateRect(list, nullptr, TRUE);
}

// Sorts only `all`. The pointers in `shown` stay good, but their order and the control's are out
// of date until ShowRows runs.
void SortRows(ListRows& rows) {
    std::stable_sort(rows.all.begin(), rows.all.end(),
                     [](const std::unique_ptr<Row>& a, const std::unique_ptr<Row>& b) { return Before(a.get(), b.get()); });
}

// Shows the rows again in the current order and filter, where the user was.
void Reshow(HWND list) {
    SettingsListData* data = GetSettingsListData(list);
    if (!data || !data->rows) return;
    // Taken before ShowRows, which deletes the rows the place is read from.
    Place place = PlaceOf(list);
    ShowRows(list, *data->rows);
    RestorePlace(list, *data->rows, place);
    ShowFilterCount(GetParent(list));
}

// Searches the filtered-out rows as well, unlike ShownIndex. The number of rows is returned when
// the name is missing.
size_t KeptIndex(const ListRows& rows, const char* name) {
    for (size_t i = 0; i < rows.all.size(); ++i)
        if (rows.all[i]->name == name) return i;
    return rows.all.size();
}

// Takes the row out of both sequences and out of the list control.
std::unique_ptr<Row> TakeRow(HWND list, ListRows& rows, size_t index) {
    // Taken out of `all` first but kept alive here, so its address can still be looked up in
    // `shown`. Deleting the control's row loses its selection and focus, which PutRow reads
    // beforehand.
    std::unique_ptr<Row> row = std::move(rows.all[index]);
    rows.all.erase(rows.all.begin() + static_cast<std::ptrdiff_t>(index));
    auto shown = std::find(rows.shown.begin(), rows.shown.end(), row.get());
    if (shown != rows.shown.end()) {
        SendMessageA(list, LVM_DELETEITEM, static_cast<WPARAM>(shown - rows.shown.begin()), 0);
        rows.shown.erase(shown);
    }
    return row;
}

// Puts the row into its sorted place, and into the list when the filter
// shows it; its place in the list, or kNoRow.
int PlaceRow(HWND list, ListRows& rows, std::unique_ptr<Row> row) {
    // The plain pointer is kept because the owner is moved into `all` below.
    Row* placed = row.get();
    auto at = std::upper_bound(rows.all.begin(), rows.all.end(), placed,
                               [](const Row* a, const std::unique_ptr<Row>& b) { return Before(a, b.get()); });
    rows.all.insert(at, std::move(row));
    if (!Passes(*placed)) return kNoRow;
    // The place is searched again because filtered-out rows make the two differ: with a, b and d
    // kept and b hidden, a new c goes to index 2 of `all` but to row 1 of the list. Both searches
    // need their sequence sorted in the current order.
    auto shownAt = std::upper_bound(rows.shown.begin(), rows.shown.end(), placed, Before);
    int index = static_cast<int>(shownAt - rows.shown.begin());
    rows.shown.insert(shownAt, placed);
    InsertListRow(list, index, *placed);
    return index;
}

}  // namespace

UINT ImageListColourFlags() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    // Version 5.1 is Windows XP, whose common controls can draw 32-bit images. Windows 2000,
    // version 5.0, gets 8-bit ones.
    bool xpOrLater = version.dwMajorVersion > 5 || (version.dwMajorVersion == 5 && version.dwMinorVersion >= 1);
    return xpOrLater ? ILC_COLOR32 : ILC_COLOR8;
}

// Null before the first fill and after the list was emptied, so callers check it.
SettingsListData* GetSettingsListData(HWND list) {
    return reinterpret_cast<SettingsListData*>(GetWindowLongPtrA(list, GWLP_USERDATA));
}

void SetupSettingsColumns(HWND list) {
    AddListColumns(list, kColumns, sizeof kColumns / sizeof kColumns[0]);
    TakeOverOrder(list);
    uint32_t column = ReadNumberSetting(0, kModuleName, "SortColumn", kSortName);
    // A stored number beyond the last column falls back to sorting by name.
    gView.sortColumn = column <= kSortSize ? static_cast<int>(column) : kSortName;
    gView.descending = ReadNumberSetting(0, kModuleName, "SortDescending", 0) != 0;
}

void SetListCell(HWND list, int row, int column, const char* text) {
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text);
    // The control copies the text and does not write to it, so a constant or short-lived string
    // will do.
    SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

void AddListColumns(HWND list, const ListColumn* columns, int count) {
    // With a mask of 0 the message replaces all extended styles, not just the two named.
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
        // Cancelling runs the editor's own code, which may change the list's record, so the record
        // is fetched again below.
        if (data->inPlaceEditor) SendMessageA(data->inPlaceEditor, WM_COMMAND, IDCANCEL, 0);
        data = GetSettingsListData(list);
    }
    if (data) {
        // Recorded before anything is freed, so that a refill of the same module can go back to
        // it.
        gPlace = PlaceOf(list);
        // Cleared before the record is freed: messages the control sends while its items are
        // deleted then find no record instead of a freed one.
        SetWindowLongPtrA(list, GWLP_USERDATA, 0);
        // The rows were made with new, the module text and the record with C allocation, and each
        // has to be released in its own way.
        delete data->rows;
        free(data->module);
        free(data);
    }
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
}

}  // namespace

// The place recorded in gPlace stays, so a later fill of the same module still finds it.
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
        // The old rows are still in the list, so what is published goes back to their module.
        // Otherwise later changes of it would no longer be followed.
        const SettingsListData* shown = GetSettingsListData(list);
        if (shown) {
            SetShownModule(shown->contact, shown->module);
        } else {
            SetNoShownModule();
        }
        ShowError("Error Loading Setting List");
        return;
    }
    TakeOverOrder(list);
    // Not ClearSettingsList, which would also withdraw the module published at the top of this
    // function.
    EmptySettingsList(list);
    // A refill of the module shown last goes back to where the user was.
    Place place = gPlace.kept && gPlace.contact == contact && gPlace.module == module ? gPlace : Place();
    // A recorded place serves one fill only, whether it matched or not.
    gPlace = Place();
    SettingsListData* data = static_cast<SettingsListData*>(calloc(1, sizeof(SettingsListData)));
    if (data) {
        data->contact = contact;
        data->module = CopyText(module);
        data->inPlaceEditor = nullptr;
        data->lastClickedRow = kNoRow;
        data->rows = new (std::nothrow) ListRows;
        // A record is kept only when it is complete. If any part could not be allocated the user
        // value becomes 0 and the list stays empty.
        if (!data->module || !data->rows) {
            delete data->rows;
            free(data->module);
            free(data);
            data = nullptr;
        }
    }
    SetWindowLongPtrA(list, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
    HIMAGELIST old = reinterpret_cast<HIMAGELIST>(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    if (old) {
        // Taken from the control before it is destroyed, so the list cannot draw with a dead image
        // list.
        SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
        ImageList_Destroy(old);
    }
    HIMAGELIST images = MakeTypeImages();
    // Rows go in only when both the images and the record exist, as the rows have to be owned by
    // the record.
    if (images && data) {
        SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
        for (NameNode* node = names.head; node; node = node->next) {
            std::unique_ptr<Row> row(new Row);
            // A setting deleted since the names were listed, or one of a type the list does not
            // show, is left out.
            if (ReadRow(contact, module, node->text, row.get())) data->rows->all.push_back(std::move(row));
        }
        SortRows(*data->rows);
        // Rows go in with drawing suspended: a visible list redraws on every insert.
        ShowRows(list, *data->rows);
        RestorePlace(list, *data->rows, place);
    } else if (images) {
        ImageList_Destroy(images);
    }
    ShowFilterCount(GetParent(list));
    // Freed only here, because the loop above reads each name straight from its node.
    FreeNameList(&names);
}

// Rewrites one row where it stands, without sorting or filtering again. A negative row, or a
// setting that cannot be read, leaves the list as it is.
void ShowSettingRow(HWND list, HostContact contact, const char* module, const char* setting, int row) {
    Row read;
    if (row < 0 || !ReadRow(contact, module, setting, &read)) return;
    WriteCells(list, row, read);
    SettingsListData* data = GetSettingsListData(list);
    if (!data || !data->rows || static_cast<size_t>(row) >= data->rows->shown.size()) return;
    Row* kept = data->rows->shown[static_cast<size_t>(row)];
    // Copied into the existing object, so the pointers to it in `all` and `shown` stay good.
    if (kept->name == setting) *kept = read;
}

namespace {

// The row takes the place of the one of its name, or a place of its own.
void PutRow(HWND list, std::unique_ptr<Row> row) {
    // There are three ways through: a shown row that keeps its place is rewritten, one that moves
    // or was hidden is taken out and placed again, and an unknown name is placed as a new row.
    SettingsListData* data = GetSettingsListData(list);
    if (!data || !data->rows) return;
    const char* setting = row->name.c_str();
    ListRows& rows = *data->rows;
    size_t index = KeptIndex(rows, setting);
    bool selected = false;
    bool focused = false;
    if (index < rows.all.size()) {
        int shown = ShownIndex(rows, setting);
        if (shown != kNoRow) {
            // Read now, because taking the row out of the control loses both states. They are
            // given back after the row is placed again.
            UINT state = ListView_GetItemState(list, shown, LVIS_SELECTED | LVIS_FOCUSED);
            selected = (state & LVIS_SELECTED) != 0;
            focused = (state & LVIS_FOCUSED) != 0;
            // A row whose place does not change is only rewritten.
            bool afterPrevious = index == 0 || !Before(row.get(), rows.all[index - 1].get());
            // Checks the new content against both neighbours in `all`. Sorted by size with rows of
            // 2, 4 and 8 bytes, the middle one may grow to 6 and stay; at 9 it has to move to the
            // end.
            bool beforeNext = index + 1 == rows.all.size() || !Before(rows.all[index + 1].get(), row.get());
            if (afterPrevious && beforeNext && Passes(*row)) {
                *rows.all[index] = *row;
                // The new content went into the kept object, so `shown` still points to it. The
                // number of hidden rows has not changed, so the title needs no update on this
                // path.
                WriteCells(list, shown, *rows.all[index]);
                return;
            }
        }
        TakeRow(list, rows, index);
    }
    int shown = PlaceRow(list, rows, std::move(row));
    // Skipped when the filter now hides the row: its selection and focus are then gone.
    if (shown != kNoRow && (selected || focused))
        ListView_SetItemState(list, shown, (selected ? LVIS_SELECTED : 0) | (focused ? LVIS_FOCUSED : 0),
                              LVIS_SELECTED | LVIS_FOCUSED);
    ShowFilterCount(GetParent(list));
}

}  // namespace

// Unlike FollowSettingRow, it does not check that the list shows this module and does not remove
// the row of a setting that is gone. The caller has to pass the module the list holds.
void UpdateSettingRow(HWND list, HostContact contact, const char* module, const char* setting) {
    const SettingsListData* data = GetSettingsListData(list);
    if (!data || !data->rows) return;
    std::unique_ptr<Row> row(new Row);
    if (ReadRow(contact, module, setting, row.get())) PutRow(list, std::move(row));
}

bool RemoveSettingRow(HWND list, const char* setting) {
    SettingsListData* data = GetSettingsListData(list);
    if (!data || !data->rows) return false;
    size_t index = KeptIndex(*data->rows, setting);
    // Hidden rows are found and removed too, so the title's count goes down with them.
    if (index >= data->rows->all.size()) return false;
    TakeRow(list, *data->rows, index);
    ShowFilterCount(GetParent(list));
    return true;
}

void SetSettingsFilter(HWND list, const char* text) {
    // The same text again would only make the list flicker. A new filter is kept even when no
    // module is shown, and the next fill applies it.
    if (gView.filter == text) return;
    gView.filter = text;
    Reshow(list);
}

const std::string& SettingsFilter() { return gView.filter; }

int HiddenSettingsRows(HWND list) {
    const SettingsListData* data = GetSettingsListData(list);
    if (!data || !data->rows) return 0;
    return static_cast<int>(data->rows->all.size() - data->rows->shown.size());
}

void SortSettingsListBy(HWND list, int column) {
    if (column < kSortName || column > kSortSize) return;
    // The same column again turns the direction round, and another column starts ascending: Size,
    // Size, Name gives ascending, descending, ascending.
    gView.descending = column == gView.sortColumn ? !gView.descending : false;
    gView.sortColumn = column;
    WriteByteSetting(0, kModuleName, "SortColumn", static_cast<uint8_t>(column));
    WriteByteSetting(0, kModuleName, "SortDescending", gView.descending ? 1 : 0);
    SettingsListData* data = GetSettingsListData(list);
    // The choice is already kept and stored by now, so it also counts for the next fill when the
    // list has no rows yet.
    if (!data || !data->rows) return;
    // Sorting comes first because ShowRows takes the rows in the order of `all`.
    SortRows(*data->rows);
    Reshow(list);
}

// False also when the row exists but the filter hides it; OnJump clears the filter on that answer
// and tries again.
bool SelectSettingRow(HWND list, const char* setting) {
    const SettingsListData* data = GetSettingsListData(list);
    if (!data || !data->rows) return false;
    int index = ShownIndex(*data->rows, setting);
    // A name that differs only in case finds the row too, as the list's own search would.
    for (size_t i = 0; index == kNoRow && i < data->rows->shown.size(); ++i)
        if (_stricmp(data->rows->shown[i]->name.c_str(), setting) == 0) index = static_cast<int>(i);
    if (index == kNoRow) return false;
    // Item -1 stands for all rows, so the earlier selection and focus go before the new row gets
    // them.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageA(list, LVM_SETSELECTIONMARK, 0, index);
    SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
    return true;
}

bool ShowsModule(const SettingsListData* shown, HostContact contact, const char* module) {
    return shown && shown->contact == contact && shown->module && strcmp(shown->module, module) == 0;
}

void ShowStoredSetting(HostContact contact, const char* module, const char* setting) {
    HWND list = gPlugin.mainWindow ? GetDlgItem(gPlugin.mainWindow, IDC_SETTINGS) : nullptr;
    const SettingsListData* data = list ? GetSettingsListData(list) : nullptr;
    // Does nothing while the window is closed or another module is shown.
    if (!ShowsModule(data, contact, module)) return;
    SelectSettingRow(list, setting);
}

std::string SettingRowName(HWND list, int row) {
    // Large enough for the longest name the host holds: a name cut short would not match its kept
    // row.
    char name[kMaxSettingNameLength + 1] = "";
    ListView_GetItemText(list, row, 0, name, sizeof name);
    return name;
}

std::vector<std::string> SelectedSettingNames(HWND list) {
    std::vector<std::string> names;
    // Starting from -1 includes row 0. Each search begins after the row found last.
    int row = -1;
    while ((row = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0)
        names.push_back(SettingRowName(list, row));
    return names;
}

void FollowSettingRow(HWND list, HostContact contact, const char* module, const char* setting) {
    // Only a change of the module the list holds: while a fill moves the list
    // to another module, the fill itself reads what was written there.
    if (!ShowsModule(GetSettingsListData(list), contact, module)) return;
    // One read tells whether the setting is there and what its row shows.
    ReadValue read(contact, module, setting);
    // A setting that cannot be read is taken as deleted, and its row goes.
    if (!read.ok()) {
        RemoveSettingRow(list, setting);
        return;
    }
    std::unique_ptr<Row> row(new Row);
    if (RowOf(setting, read.value(), row.get())) PutRow(list, std::move(row));
}

void FollowSettingRows(HWND list, const std::vector<std::string>& names) {
    const SettingsListData* shown = GetSettingsListData(list);
    if (!shown || names.empty()) return;
    HostContact contact = shown->contact;
    // Copied, because the record owns the text and FollowSettingRow fetches the record anew for
    // each name. If the list has moved to another module by then, the remaining names are passed
    // over.
    std::string module = shown->module;
    // Drawing is suspended for the whole batch, so many changes cost one repaint.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    for (const std::string& name : names) FollowSettingRow(list, contact, module.c_str(), name.c_str());
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void ShowFilterCount(HWND mainWindow) {
    // A list whose parent is not the open main window changes no title; while the window is
    // closing gPlugin.mainWindow is already null.
    if (!mainWindow || mainWindow != gPlugin.mainWindow) return;
    char title[kTitleSize];
    if (SettingsFilter().empty()) {
        FormatText(title, sizeof title, "%s", Translate("Korvane"));
    } else {
        char hidden[kTitleSize];
        // The translated format is passed together with its English original, as it has to fit the
        // single number given here. With three rows hidden the title ends in "- 3 settings hidden
        // by the filter"; a filter that hides nothing shows 0.
        FormatText(hidden, sizeof hidden, CheckedFormat(Translate(kHiddenFormat), kHiddenFormat),
                   HiddenSettingsRows(GetDlgItem(mainWindow, IDC_SETTINGS)));
        FormatText(title, sizeof title, "%s - %s", Translate("Korvane"), hidden);
    }
    // Each followed row asks again: a new text repaints the caption, the same one need not.
    char shown[kTitleSize] = "";
    GetWindowTextA(mainWindow, shown, sizeof shown);
    if (strcmp(shown, title) != 0) SetWindowTextA(mainWindow, title);
}
