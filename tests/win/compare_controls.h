// The compare window's controls worked as a user works them: a button's
// click (down and up), a side's box changed (its selection and the
// notification it sends), a comparison run to its end; and the database as
// lines, to check that a command changed nothing else.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/app.h"
#include "host/host_services.h"
#include "res/resource.h"
#include "tests/support/host_fixture.h"

namespace compare_controls {

const unsigned kCompareWait = 5000;

inline void Click(HWND window, int control) {
    HWND button = GetDlgItem(window, control);
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    host::PumpPending();
}

inline void ChooseItem(HWND window, int control, int item) {
    HWND combo = GetDlgItem(window, control);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// The item of a side's box whose text is this, as the box's own list finds it.
inline void Choose(HWND window, int control, const std::string& text) {
    LRESULT index = SendDlgItemMessageA(window, control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(text.c_str()));
    ASSERT_GE(index, 0) << text;
    ChooseItem(window, control, static_cast<int>(index));
}

// The contact's item of a side's box: its place follows the host's contact walk.
inline void ChooseContact(HWND window, int control, HostContact contact) {
    std::vector<HostContact> contacts = hostcall::Contacts();
    for (size_t i = 0; i < contacts.size(); ++i)
        if (contacts[i] == contact) ChooseItem(window, control, static_cast<int>(i + 1));
}

inline void CompareAndWait(HWND window) {
    Click(window, IDC_CMP_RUN);
    ASSERT_TRUE(host::PumpUntil(
        [&] { return host::RunningPluginThreads() == 0 && IsWindowEnabled(GetDlgItem(window, IDC_CMP_SAVE)); },
        kCompareWait));
    host::PumpPending();
}

// Every setting of every contact but the editor's own placement module, one
// line each ("contact module name type value"), sorted.
inline std::vector<std::string> Database() {
    std::vector<std::string> lines;
    std::vector<HostContact> contacts = hostcall::Contacts();
    contacts.insert(contacts.begin(), 0);
    for (HostContact contact : contacts)
        for (const std::string& module : hostcall::ModuleNames()) {
            if (module == "Korvane") continue;
            for (const std::string& line : hostcall::Contents(contact, module.c_str()))
                lines.push_back(std::to_string(contact) + " " + module + " " + line);
        }
    return Sorted(lines);
}

}  // namespace compare_controls
