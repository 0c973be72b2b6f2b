// korvane-bench-search FILE [--runs N]: times a search and a replacement over
// the large database (made by korvane-make-big-db) with the plug-in's own
// dialogs in our host, each against a floor measured in the same run.
//
// The database holds no text of its own that about one setting in a
// thousand contains, so this program adds one, in memory only: for every
// 1000th setting of the walk it writes a STRING setting "Note" + that
// setting's name beside it whose value holds "Needle".
//
// Search: from the Search button of the Find dialog (text "needle", the
// dialog's usual boxes: any case, not exact, module names, setting names and
// values) until the line "Finished." has reached the list and the worker has
// ended, with this thread pumping messages. Its floor walks the same way with
// no window and no thread: ListModules once, then per contact and module
// ModuleIsEmpty, ListSettings, the name tests, a read of every value, and
// for every hit the contact's name and the line's text.
//
// Replace: from OK in the Find and Replace dialog ("Needle" by "Ne#dle",
// so the count stays the planted one) until its report appears. Its floor
// makes the same listings, reads and writes through the host's services from
// this thread with no window, replacing "Ne#dle" by "Needle" again.
//
// Each measurement runs several times, alternating with its floor, and the
// best times are compared. During the searches a probe thread sends the Find
// dialog WM_NULL every 20 ms and keeps the worst round trip. (The replacement
// runs on the user-interface thread by design; the dialog waits for it.)
//
// Exit status: 0 when every target is met, 1 when one is missed, 2 when the
// benchmark could not run.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "host/database.h"
#include "host/host_services.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"

namespace {

using bench::Fail;
using bench::Now;
using bench::Series;

const double kSearchTarget = 1.3;
const double kReplaceTarget = 1.3;
const double kLatencyTargetMs = 100.0;
const int kSearchPhase = 0;     // the probe's only phase here
const int kPlantEvery = 1000;
const char kFindText[] = "needle";
const char kPlantedText[] = "Needle";
const char kReplacedText[] = "Ne#dle";     // '#' is in no generated text

// ---- the planted text ----

struct Place {
    HostContact contact;
    std::string module;
    std::string setting;
};

int CollectName(const char* name, uint32_t, HostLParam user) {
    reinterpret_cast<std::vector<std::string>*>(user)->push_back(name);
    return 0;
}

int CollectSetting(const char* name, HostLParam user) { return CollectName(name, 0, user); }

struct Planting {
    long settings = 0;
    long planted = 0;
};

// Every 1000th setting of the walk gets a neighbour whose value holds the text.
Planting PlantText() {
    std::vector<std::string> modules;
    host::DbEnumModules(CollectName, reinterpret_cast<HostLParam>(&modules));
    std::vector<Place> places;
    Planting planting;
    for (HostContact contact = host::DbFirstContact();; contact = host::DbNextContact(contact)) {
        for (const std::string& module : modules) {
            std::vector<std::string> settings;
            SettingEnum request = {};
            request.callback = CollectSetting;
            request.user = reinterpret_cast<HostLParam>(&settings);
            request.module = module.c_str();
            host::DbEnumSettings(contact, request);
            for (const std::string& setting : settings)
                if (++planting.settings % kPlantEvery == 0) places.push_back(Place{contact, module, setting});
        }
        if (contact == 0) break;
    }
    for (const Place& place : places) {
        std::string name = "Note" + place.setting;
        std::string text = "a fine " + std::string(kPlantedText) + " for " + place.setting;
        SettingWrite write = {};
        write.module = place.module.c_str();
        write.setting = name.c_str();
        write.value.type = kTypeString;
        write.value.text = const_cast<char*>(text.c_str());
        if (host::DbWriteSetting(place.contact, write) == 0) ++planting.planted;
    }
    planting.settings += planting.planted;
    return planting;
}

// ---- windows ----

struct CaptionSearch {
    const char* caption;
    HWND found;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM lParam) {
    CaptionSearch* search = reinterpret_cast<CaptionSearch*>(lParam);
    char text[128] = "";
    GetWindowTextA(window, text, sizeof text);
    if (!strcmp(text, search->caption)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND WindowWithCaption(const char* caption) {
    CaptionSearch search = {caption, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), VisitWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND OpenDialog(HWND mainWindow, int command, const char* caption) {
    SendMessageA(mainWindow, WM_COMMAND, static_cast<WPARAM>(command), 0);
    host::PumpPending();
    HWND dialog = WindowWithCaption(caption);
    if (!dialog) Fail("a dialog did not open");
    return dialog;
}

std::string LastLine(HWND list) {
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    if (count <= 0) return "";
    char line[512] = "";
    if (SendMessageA(list, LB_GETTEXTLEN, count - 1, 0) >= static_cast<LRESULT>(sizeof line)) return "";
    SendMessageA(list, LB_GETTEXT, count - 1, reinterpret_cast<LPARAM>(line));
    return line;
}

// ---- search and its floor ----

double TimeSearch(HWND dialog, int* found) {
    HWND list = GetDlgItem(dialog, IDC_FIND_RESULTS);
    HWND button = GetDlgItem(dialog, IDC_FIND_SEARCH);
    bench::BeginProbe(dialog, kSearchPhase);
    double start = Now();
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_FIND_SEARCH, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    bool done = bench::PumpUntil(
        [&] { return host::RunningPluginThreads() == 0 && LastLine(list).compare(0, 9, "Finished.") == 0; },
        bench::kRunTimeoutMs);
    UpdateWindow(dialog);
    host::PumpPending();
    double spent = Now() - start;
    bench::EndProbe();
    if (!done) Fail("the search did not end");
    *found = atoi(LastLine(list).c_str() + strlen("Finished. "));
    return spent;
}

void FoldCopy(const char* text, std::string* out) {
    out->assign(text);
    for (char& c : *out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

struct FloorSearch {
    std::string folded;
    std::string candidate;
    int hits = 0;

    bool Matches(const char* text) {
        FoldCopy(text, &candidate);
        return strstr(candidate.c_str(), folded.c_str()) != nullptr;
    }

    void Hit(HostContact contact, const char* module, const char* setting) {
        ++hits;
        const char* name = contact ? reinterpret_cast<const char*>(CallHostService("CList/GetContactDisplayName", contact, 0))
                                   : Translate("Settings");
        char line[256];
        FormatText(line, sizeof line, "Found \"%s\" in module \"%s\" in contact \"%s\"", setting, module, name);
    }
};

double TimeSearchFloor(int* found) {
    double start = Now();
    FloorSearch search;
    FoldCopy(kFindText, &search.folded);
    NameList modules;
    if (!ListModules(&modules)) Fail("no module list");
    for (HostContact contact = static_cast<HostContact>(CallHostService("DB/Contact/FindFirst", 0, 0));;
         contact = static_cast<HostContact>(CallHostService("DB/Contact/FindNext", contact, 0))) {
        for (const NameNode* module = modules.head; module; module = module->next) {
            if (ModuleIsEmpty(contact, module->text)) continue;
            if (search.Matches(module->text)) search.Hit(contact, module->text, "");
            NameList settings;
            if (!ListSettings(contact, module->text, &settings)) Fail("no setting list");
            for (const NameNode* setting = settings.head; setting; setting = setting->next) {
                if (search.Matches(setting->text)) search.Hit(contact, module->text, setting->text);
                ReadValue read(contact, module->text, setting->text);
                if (read.ok() && read.value().type == kTypeString && search.Matches(read.value().text))
                    search.Hit(contact, module->text, setting->text);
            }
            FreeNameList(&settings);
        }
        if (contact == 0) break;
    }
    FreeNameList(&modules);
    *found = search.hits;
    return Now() - start;
}

// ---- replacement and its floor ----

// Answers the report of the Find and Replace dialog as soon as it shows.
HHOOK gReportHook = nullptr;
double gReportShown = 0;
std::string gReport;

LRESULT CALLBACK ReportHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        HWND text = GetDlgItem(box, 0xFFFF);
        if (text && gReportShown == 0) {
            gReportShown = Now();
            char buffer[2048] = "";
            GetWindowTextA(text, buffer, sizeof buffer);
            gReport = buffer;
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

double TimeReplace(HWND mainWindow, int* replaced) {
    HWND dialog = OpenDialog(mainWindow, ID_MAIN_FIND_REPLACE, "Find and Replace");
    SetDlgItemTextA(dialog, IDC_REPLACE_FIND, kPlantedText);
    SetDlgItemTextA(dialog, IDC_REPLACE_WITH, kReplacedText);
    gReportShown = 0;
    gReport.clear();
    gReportHook = SetWindowsHookExA(WH_CBT, ReportHook, nullptr, GetCurrentThreadId());
    double start = Now();
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    UnhookWindowsHookEx(gReportHook);
    host::PumpPending();
    if (gReportShown == 0 || IsWindow(dialog)) Fail("the replacement showed no report");
    size_t at = gReport.find("Replaced ");
    *replaced = at == std::string::npos ? -1 : atoi(gReport.c_str() + at + strlen("Replaced "));
    return gReportShown - start;
}

char* Replaced(const char* value, const char* find, const char* replacement) {
    std::string text;
    size_t length = strlen(find);
    const char* rest = value;
    for (const char* hit = strstr(rest, find); hit; hit = strstr(rest, find)) {
        text.append(rest, static_cast<size_t>(hit - rest)).append(replacement);
        rest = hit + length;
    }
    text.append(rest);
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

double TimeReplaceFloor(int* replaced) {
    double start = Now();
    int count = 0;
    NameList modules;
    if (!ListModules(&modules)) Fail("no module list");
    for (HostContact contact = static_cast<HostContact>(CallHostService("DB/Contact/FindFirst", 0, 0));;
         contact = static_cast<HostContact>(CallHostService("DB/Contact/FindNext", contact, 0))) {
        for (const NameNode* module = modules.head; module; module = module->next) {
            NameList settings;
            if (ListSettings(contact, module->text, &settings)) {
                for (const NameNode* setting = settings.head; setting; setting = setting->next) {
                    ReadValue read(contact, module->text, setting->text);
                    if (!read.ok() || read.value().type != kTypeString || !strstr(read.value().text, kReplacedText))
                        continue;
                    char* text = Replaced(read.value().text, kReplacedText, kPlantedText);
                    WriteStringSetting(contact, module->text, setting->text, text);
                    free(text);
                    ++count;
                }
            }
            FreeNameList(&settings);
        }
        if (contact == 0) break;
    }
    FreeNameList(&modules);
    *replaced = count;
    return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
    bench::SetProgramName("korvane-bench-search");
    bench::Arguments arguments;
    if (!bench::ReadArguments(argc, argv, "korvane-bench-search FILE [--runs N]", nullptr, &arguments)) return 2;
    int runs = arguments.runs;
    bench::StartHostOn(arguments.path);
    // Planted before the plug-in is loaded: its setting-changed handler sees none of it.
    Planting planting = PlantText();
    bench::LoadPlugin();
    HWND window = bench::OpenMainWindow();
    HWND find = OpenDialog(window, ID_MAIN_FIND, "Korvane Find Dialog");
    SetDlgItemTextA(find, IDC_FIND_TEXT, kFindText);
    bench::StartProbe();

    Series search, searchFloor, replace, replaceFloor;
    int found = 0, floorFound = 0, replaced = 0, floorReplaced = 0;
    for (int run = 0; run < runs; ++run) {
        search.times.push_back(TimeSearch(find, &found));
        searchFloor.times.push_back(TimeSearchFloor(&floorFound));
    }
    for (int run = 0; run < runs; ++run) {
        replace.times.push_back(TimeReplace(window, &replaced));
        replaceFloor.times.push_back(TimeReplaceFloor(&floorReplaced));
    }

    bench::StopProbe();

    printf("korvane-bench-search: %u contacts, %ld settings, %ld of them planted with \"%s\" (one in %d); "
           "best of %d runs each\n",
           static_cast<unsigned>(host::DbContactCount()), planting.settings, planting.planted, kPlantedText,
           kPlantEvery, runs);
    printf("search for \"%s\": %d items found (floor %d); replace: %d values (floor %d)\n", kFindText, found,
           floorFound, replaced, floorReplaced);
    if (found != floorFound || replaced != floorReplaced || replaced != planting.planted)
        printf("WARNING: the plug-in and its floor disagree about what they found\n");
    bool met = bench::PrintRatio("Search", search, searchFloor, kSearchTarget);
    met = bench::PrintRatio("Replace", replace, replaceFloor, kReplaceTarget) && met;
    met = bench::PrintLatency("Search", kSearchPhase, kLatencyTargetMs) && met;
    fflush(stdout);

    DestroyWindow(find);
    bench::StopPluginAndHost();
    return met ? 0 : 1;
}
