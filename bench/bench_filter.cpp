// korvane-bench-filter FILE [--runs N]: times typing one character into the
// filter box of the main window while it shows "BigModule" of the NULL
// contact (2,000 settings) of the large database (made by korvane-make-big-db),
// with the plug-in's own code in our host, against a floor measured in the
// same run.
//
// Typing: the box empty and every row shown, the key "7" is posted to the box
// as a key press and release; this thread pumps (the pump's TranslateMessage
// makes the character, the box reports its change, the list narrows) until
// the list shows the rows that match and has painted.
//
// Floor: the list's own fill of the same rows, the cheapest way: on a list of
// the same styles and columns holding the same 2,000 rows, with every text
// already in memory, the rows are deleted and the matching ones inserted (one
// insert with its text and image, three texts each) with redraw suspended,
// then the list paints.
//
// Both run several times, alternating, and the best times are compared:
// target ratio at most 1.5. Exit status: 0 when the target is met, 1 when it
// is missed, 2 when the benchmark could not run.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "ui/list_order.h"
#include "ui/main/main_window.h"
#include "ui/main/settings_list.h"

namespace {

using bench::Fail;
using bench::Now;
using bench::Series;

const double kRatioTarget = 1.5;
const char kBigModule[] = "BigModule";
const char kTyped[] = "7";

// A row's texts as the list shows them.
struct RowTexts {
    std::string name, data, type, size;
    int image;
};

// The rows the list shows for the module, in its order (read back from it).
std::vector<RowTexts> ShownRows(HWND list) {
    std::vector<RowTexts> rows;
    int count = ListView_GetItemCount(list);
    std::vector<char> text(4096);
    auto cell = [&](int row, int column) {
        ListView_GetItemText(list, row, column, text.data(), static_cast<int>(text.size()));
        return std::string(text.data());
    };
    for (int row = 0; row < count; ++row) {
        LVITEMA item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        rows.push_back({cell(row, 0), cell(row, 1), cell(row, 2), cell(row, 3), item.iImage});
    }
    return rows;
}

void SetCell(HWND list, int row, int column, const std::string& text) {
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

void InsertRows(HWND list, const std::vector<const RowTexts*>& rows) {
    for (const RowTexts* row : rows) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = ListView_GetItemCount(list);
        item.pszText = const_cast<char*>(row->name.c_str());
        item.iImage = row->image;
        int index = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        SetCell(list, index, 1, row->data);
        SetCell(list, index, 2, row->type);
        SetCell(list, index, 3, row->size);
    }
}

struct Floor {
    HWND window;
    HWND list;
};

Floor MakeFloor(HWND mainWindow) {
    HWND mainList = GetDlgItem(mainWindow, IDC_SETTINGS);
    RECT list = bench::ChildRect(mainWindow, mainList);
    Floor floor;
    floor.window = bench::MakeFloorWindow(mainWindow, "Korvane filter floor");
    floor.list = CreateWindowExA(0, WC_LISTVIEWA, "",
                                 WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP,
                                 list.left, list.top, list.right - list.left, list.bottom - list.top, floor.window,
                                 reinterpret_cast<HMENU>(IDC_SETTINGS), GetModuleHandleA(nullptr), nullptr);
    if (!floor.window || !floor.list) Fail("cannot make the floor's window");
    SendMessageA(floor.list, WM_SETFONT, SendMessageA(mainList, WM_GETFONT, 0, 0), FALSE);
    const ListColumn columns[] = {{"Name", 145}, {"Data", 145}, {"Type", 60}, {"Size", 80}};
    AddListColumns(floor.list, columns, 4);
    HIMAGELIST images = ImageList_Create(16, 16, ImageListColourFlags() | ILC_MASK, 5, 0);
    for (int resource : {IDI_TYPE_BLOB, IDI_TYPE_BYTE, IDI_TYPE_WORD, IDI_TYPE_DWORD, IDI_TYPE_STRING}) {
        HICON icon = static_cast<HICON>(LoadImageA(gPlugin.instance, MAKEINTRESOURCEA(resource), IMAGE_ICON, 16, 16, 0));
        ImageList_AddIcon(images, icon);
        DestroyIcon(icon);
    }
    SendMessageA(floor.list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    return floor;
}

// Untimed: the floor list holds every row again, as the main list does before a key.
void ResetFloor(const Floor& floor, const std::vector<const RowTexts*>& all) {
    SendMessageA(floor.list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(floor.list, LVM_DELETEALLITEMS, 0, 0);
    InsertRows(floor.list, all);
    SendMessageA(floor.list, WM_SETREDRAW, TRUE, 0);
    UpdateWindow(floor.window);
    host::PumpPending();
}

double TimeFloor(const Floor& floor, const std::vector<const RowTexts*>& matching) {
    double start = Now();
    SendMessageA(floor.list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(floor.list, LVM_DELETEALLITEMS, 0, 0);
    InsertRows(floor.list, matching);
    SendMessageA(floor.list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(floor.list, nullptr, TRUE);
    UpdateWindow(floor.window);
    host::PumpPending();
    return Now() - start;
}

// Untimed: the box emptied, every row shown again.
void EmptyBox(HWND window) {
    SetDlgItemTextA(window, IDC_FILTER, "");
    UpdateWindow(window);
    host::PumpPending();
}

double TimeTyping(HWND window, int expectedRows) {
    HWND box = GetDlgItem(window, IDC_FILTER);
    HWND list = GetDlgItem(window, IDC_SETTINGS);
    SetFocus(box);
    WORD key = static_cast<WORD>(VkKeyScanA(kTyped[0]) & 0xFF);
    double start = Now();
    PostMessageA(box, WM_KEYDOWN, key, 1);
    PostMessageA(box, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
    if (!bench::PumpUntil([&] { return ListView_GetItemCount(list) == expectedRows; }, bench::kRunTimeoutMs))
        Fail("the list did not narrow");
    UpdateWindow(window);
    host::PumpPending();
    return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
    bench::SetProgramName("korvane-bench-filter");
    bench::Arguments arguments;
    arguments.runs = 5;
    if (!bench::ReadArguments(argc, argv, "korvane-bench-filter FILE [--runs N]", nullptr, &arguments)) return 2;
    bench::StartHostOn(arguments.path);
    bench::LoadPlugin();
    HWND window = bench::OpenMainWindow();
    HWND list = GetDlgItem(window, IDC_SETTINGS);
    SearchResult jump = {};
    jump.contact = 0;
    lstrcpyA(jump.module, kBigModule);
    SendMessageA(window, WM_JUMPTOSETTING, reinterpret_cast<WPARAM>(&jump), 0);
    EmptyBox(window);
    std::vector<RowTexts> rows = ShownRows(list);
    if (rows.size() != 2000) Fail("BigModule does not show 2,000 rows");
    std::vector<const RowTexts*> all, matching;
    for (const RowTexts& row : rows) {
        all.push_back(&row);
        if (ContainsIgnoringCase(row.name.c_str(), kTyped) || ContainsIgnoringCase(row.data.c_str(), kTyped))
            matching.push_back(&row);
    }
    Floor floor = MakeFloor(window);

    Series typing, typingFloor;
    int shown = 0;
    for (int run = 0; run < arguments.runs; ++run) {
        EmptyBox(window);
        typing.times.push_back(TimeTyping(window, static_cast<int>(matching.size())));
        shown = ListView_GetItemCount(list);
        ResetFloor(floor, all);
        typingFloor.times.push_back(TimeFloor(floor, matching));
    }
    printf("korvane-bench-filter: \"%s\" typed into the filter of %s: %d of %d rows shown; best of %d runs\n", kTyped,
           kBigModule, shown, static_cast<int>(rows.size()), arguments.runs);
    if (ListView_GetItemCount(floor.list) != shown)
        printf("WARNING: rows differ: %d shown, %d in the floor\n", shown, ListView_GetItemCount(floor.list));
    bool met = bench::PrintRatio("FilterTyping", typing, typingFloor, kRatioTarget);
    fflush(stdout);
    DestroyWindow(floor.window);
    bench::StopPluginAndHost();
    return met ? 0 : 1;
}
