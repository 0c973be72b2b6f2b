#include "tests/support/file_dialog.h"

namespace {

const int kNameCombo = 0x47C;       // cmb13
const int kNameEdit = 0x480;        // edt1
const int kTypeCombo = 0x470;       // cmb1
const int kReadOnlyBox = 0x410;     // chx1

FileDialogAnswerer* gAnswerer = nullptr;

// Posted to a dialog when it is activated: its own loop takes it only once
// the dialog has finished its initialisation.
UINT AnswerMessage() {
    static const UINT message = RegisterWindowMessageA("KorvaneTestAnswerFileDialog");
    return message;
}

HWND NameBox(HWND dialog) {
    HWND box = GetDlgItem(dialog, kNameCombo);
    return box ? box : GetDlgItem(dialog, kNameEdit);
}

std::vector<std::string> ComboEntries(HWND combo) {
    std::vector<std::string> entries;
    int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = "";
        if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
            SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    return entries;
}

}  // namespace

bool IsFileDialog(HWND window) {
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    return std::string(className) == "#32770" && NameBox(window) != nullptr;
}

FileDialogAnswerer::FileDialogAnswerer(const std::string& fileName)
    : FileDialogAnswerer(std::vector<std::string>{fileName}) {}

FileDialogAnswerer::FileDialogAnswerer(const std::vector<std::string>& answers)
    : hook_(nullptr), messageHook_(nullptr), timer_(0), answers_(answers) {
    gAnswerer = this;
    hook_ = SetWindowsHookExA(WH_CBT, HookProc, nullptr, GetCurrentThreadId());
    messageHook_ = SetWindowsHookExA(WH_GETMESSAGE, MessageHookProc, nullptr, GetCurrentThreadId());
    // A dialog whose activation was never reported (the desktop's activation
    // is shared with other programs) is found by a timer, which the dialog's
    // own loop runs.
    timer_ = SetTimer(nullptr, 0, 250, OnTimer);
}

FileDialogAnswerer::~FileDialogAnswerer() {
    if (hook_) UnhookWindowsHookEx(hook_);
    if (messageHook_) UnhookWindowsHookEx(messageHook_);
    if (timer_) KillTimer(nullptr, timer_);
    gAnswerer = nullptr;
}

namespace {

struct OpenDialogSearch {
    HWND found;
};

BOOL CALLBACK FindOpenFileDialog(HWND window, LPARAM lParam) {
    // Enabled: a dialog behind its own message box is waiting for that box.
    if (IsFileDialog(window) && IsWindowVisible(window) && IsWindowEnabled(window)) {
        reinterpret_cast<OpenDialogSearch*>(lParam)->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

void CALLBACK FileDialogAnswerer::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (!gAnswerer) return;
    OpenDialogSearch search{nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindOpenFileDialog, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return;
    // An answer in flight is given time to arrive.
    if (search.found == gAnswerer->lastDialog_ && GetTickCount() - gAnswerer->lastAnswer_ < 2000) return;
    gAnswerer->Answer(search.found);
}

void FileDialogAnswerer::Answer(HWND dialog) {
    if (!IsFileDialog(dialog)) return;
    lastDialog_ = dialog;
    lastAnswer_ = GetTickCount();
    SeenFileDialog seen;
    char title[256] = "";
    GetWindowTextA(dialog, title, sizeof title);
    seen.title = title;
    seen.types = ComboEntries(GetDlgItem(dialog, kTypeCombo));
    HWND readOnly = GetDlgItem(dialog, kReadOnlyBox);
    seen.readOnlyShown = readOnly && IsWindowVisible(readOnly);
    size_t answer = dialogs_.size();
    dialogs_.push_back(seen);
    if (answer >= answers_.size() || answers_[answer].empty()) {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
    }
    SetWindowTextA(NameBox(dialog), answers_[answer].c_str());
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

LRESULT CALLBACK FileDialogAnswerer::HookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && gAnswerer) {
        HWND window = reinterpret_cast<HWND>(wParam);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        // Only this program's dialogs: the hook may also see other programs' windows.
        if (process == GetCurrentProcessId()) PostMessageA(window, AnswerMessage(), 0, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK FileDialogAnswerer::MessageHookProc(int code, WPARAM wParam, LPARAM lParam) {
    MSG* message = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == AnswerMessage()) {
        message->message = WM_NULL;
        if (gAnswerer) gAnswerer->Answer(message->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
