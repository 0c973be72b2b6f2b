// Answers the common file dialogs (open and save) that the plug-in shows on
// this thread, as a user would: a WH_CBT hook sees the dialog activated and,
// once the dialog's own loop runs (so it is fully set up), this types
// the next file name into its name box (control 0x47C, or 0x480 in the older
// layout) and presses OK; with no name left (or an empty one) it presses
// Cancel. A dialog that is activated again, as after a "replace the file?"
// box answered No, gets the next answer. What each dialog showed is kept.
// The boxes a dialog raises itself are message boxes: a ModalAnswerer answers
// those.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct SeenFileDialog {
    std::string title;
    std::vector<std::string> types;     // the entries of the file-type box
    bool readOnlyShown;                 // the "Open as read-only" box
};

class FileDialogAnswerer {
public:
    explicit FileDialogAnswerer(const std::string& fileName);
    explicit FileDialogAnswerer(const std::vector<std::string>& answers);
    ~FileDialogAnswerer();
    FileDialogAnswerer(const FileDialogAnswerer&) = delete;
    FileDialogAnswerer& operator=(const FileDialogAnswerer&) = delete;

    // One entry per answer given.
    const std::vector<SeenFileDialog>& dialogs() const { return dialogs_; }

private:
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK MessageHookProc(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Answer(HWND dialog);
    HHOOK hook_;
    HHOOK messageHook_;
    UINT_PTR timer_;
    std::vector<std::string> answers_;
    std::vector<SeenFileDialog> dialogs_;
    HWND lastDialog_ = nullptr;     // the dialog last answered, and when
    DWORD lastAnswer_ = 0;
};

// A top-level dialog with a file-name box.
bool IsFileDialog(HWND window);
