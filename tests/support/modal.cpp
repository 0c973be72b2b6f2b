/*
 * Finds message boxes, records what they show and closes them with the chosen button. A box
 * reaches Answer by two ways: the CBT hook when a box of the hooked thread is activated, or
 * AnswerOpenBoxes, which goes through the desktop's top-level windows. Both can meet the same box,
 * so answered_ keeps it from being recorded or clicked twice. NoteFocus runs earlier, while the
 * box opens, and leaves the default button for Answer to pick up.
 */
#include "tests/support/modal.h"

#include <algorithm>

#include "host/app.h"

namespace {

ModalAnswerer* gAnswerer = nullptr;

std::string TextOf(HWND window) {
    char text[2048] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

bool IsMessageBox(HWND window) {
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    // The class is shared by all standard dialogs; the control with id 0xFFFF, which holds the
    // message, tells a message box from the others.
    return std::string(className) == "#32770" && GetDlgItem(window, 0xFFFF) != nullptr;
}

BOOL CALLBACK VisitTopLevel(HWND window, LPARAM lParam) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // A box that its thread has not shown yet is left for a later pass.
    if (process == GetCurrentProcessId() && IsWindowVisible(window))
        reinterpret_cast<ModalAnswerer*>(lParam)->Answer(window);
    return TRUE;
}

}  // namespace

ModalAnswerer::ModalAnswerer(int button) : hook_(nullptr), button_(button) {
    gAnswerer = this;
    hook_ = SetWindowsHookExA(WH_CBT, HookProc, nullptr, GetCurrentThreadId());
}

ModalAnswerer::~ModalAnswerer() {
    if (hook_) UnhookWindowsHookEx(hook_);
    gAnswerer = nullptr;
}

std::vector<std::string> ModalAnswerer::texts() const {
    std::vector<std::string> all;
    for (const SeenBox& box : boxes_) all.push_back(box.text);
    return all;
}

bool ModalAnswerer::Answer(HWND box) {
    DWORD process = 0;
    GetWindowThreadProcessId(box, &process);
    // Boxes of other programs on the desktop are theirs to answer.
    if (process != GetCurrentProcessId()) return false;
    if (!IsMessageBox(box) || std::find(answered_.begin(), answered_.end(), box) != answered_.end()) return false;
    // Clear leaves this list alone, so a box still closing is not recorded again.
    answered_.push_back(box);
    UINT style = 0;
    HWND icon = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16] = "";
        GetClassNameA(child, className, sizeof className);
        if (std::string(className) == "Static" && (GetWindowLongA(child, GWL_STYLE) & SS_ICON)) icon = child;
    }
    if (icon) style |= MB_ICONWARNING;   // the plug-in's only boxes with an icon are its warnings
    boxes_.push_back(SeenBox{TextOf(box), TextOf(GetDlgItem(box, 0xFFFF)), style});
    // The hook sees its own thread only, so for boxes of other threads there is no entry and
    // defaultButton stays 0.
    for (const auto& seen : firstFocus_)
        if (seen.first == box) boxes_.back().defaultButton = seen.second;
    // Posted, so the box closes from its own loop and not in the middle of its activation.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button_, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button_)));
    return true;
}

void ModalAnswerer::NoteFocus(HWND control) {
    // A box gives the focus to its default button while it opens, before it is activated.
    HWND box = GetParent(control);
    if (!box || !IsMessageBox(box)) return;
    // Only the first focus counts; later moves between buttons say nothing about the default.
    for (const auto& seen : firstFocus_)
        if (seen.first == box) return;
    firstFocus_.emplace_back(box, GetDlgCtrlID(control));
}

void ModalAnswerer::AnswerOpenBoxes() { EnumWindows(VisitTopLevel, reinterpret_cast<LPARAM>(this)); }

LRESULT CALLBACK ModalAnswerer::HookProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE && gAnswerer) {
        HWND window = reinterpret_cast<HWND>(wParam);
        // The box is complete once it is activated; answer it from its own loop.
        gAnswerer->Answer(window);
    }
    // wParam is null when no window gains the focus.
    if (code == HCBT_SETFOCUS && gAnswerer && wParam) gAnswerer->NoteFocus(reinterpret_cast<HWND>(wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool PumpAnswering(ModalAnswerer& answerer, const std::function<bool()>& condition, unsigned milliseconds) {
    return host::PumpUntil(
        [&] {
            // Boxes are answered before each check, since a worker waiting on one could not bring
            // the condition about.
            answerer.AnswerOpenBoxes();
            return condition();
        },
        milliseconds);
}
