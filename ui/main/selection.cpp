#include "ui/main/selection.h"

#include <commctrl.h>

#include "db/host_limits.h"
#include "res/resource.h"
#include "ui/main/tree.h"

bool SelectedContactAndModule(HWND mainWindow, HostContact* contact, std::string* module) {
    HWND tree = GetDlgItem(mainWindow, IDC_TREE);
    HTREEITEM item = tree ? TreeView_GetSelection(tree) : nullptr;
    if (!item) return false;
    char label[kMaxModuleNameLength + 1] = "";
    TVITEMA read = {};
    read.mask = TVIF_TEXT | TVIF_PARAM;
    read.hItem = item;
    read.pszText = label;
    read.cchTextMax = sizeof label;
    if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read))) return false;
    const TreeItemData* data = reinterpret_cast<const TreeItemData*>(read.lParam);
    if (!data || (data->kind != kItemContact && !IsModuleItem(data))) return false;
    *contact = data->contact;
    module->assign(IsModuleItem(data) ? label : "");
    return true;
}
