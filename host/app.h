// Our host program: its start with the database and the plug-ins, its main
// window with the main menu, and its orderly stop. The host executable and the
// tests run the same code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "plugin/host_api.h"

namespace host {

struct HostOptions {
    std::string databasePath;           // empty: an empty database kept in memory only
    std::vector<std::string> plugins;   // the plug-in DLLs to load, in order
    std::string languageFile;           // empty: every text translates to itself
    bool showWindow = true;
};

const unsigned kPluginThreadWaitMs = 5000;

// Registers the services, loads the database and the plug-ins and raises
// "Miranda/System/ModulesLoaded". False, with the reason, when the database
// cannot be read; nothing is loaded then and the file is left alone.
bool StartHost(const HostOptions& options, std::string* error);
// Unloads the plug-ins, waits for their threads, frees them, saves the database.
void StopHost();
// Saves to the database path; a failure keeps the database in memory as it is.
bool SaveDatabase(std::string* error);
// The caption of the message box of a failed save.
const char kSaveFailedCaption[] = "Korvane host: save failed";
// Asked when the save at the stop fails, with the reason: true to try again.
// Without one (the default) a failed save at the stop is told on stderr only.
typedef bool (*RetrySave)(const std::string& error);
void SetRetrySave(RetrySave ask);
// Whether the latest save of this run (the one at the stop included) failed.
bool LastSaveFailed();
// File > Save database: saves, and on failure tells the user why in a message
// box owned by the host window; the session goes on and may save again.
void SaveDatabaseFromMenu();
HWND HostWindow();

// Plug-in loading.
struct LoadedPlugin {
    std::string path;
    HMODULE module;
    const ::PluginInfo* info;
    int (*unload)();
};
bool LoadPlugin(const std::string& path, std::string* error);
void UnloadPlugins(unsigned threadWaitMs);
const std::vector<LoadedPlugin>& Plugins();
std::vector<std::string> PluginsBesideHost();

// The main window and its menu.
bool CreateHostWindow(bool show);
void DestroyHostWindow();
void RegisterMenuServices();
int MainMenuItemCount();
std::string MainMenuItemText(int index);      // in menu order
std::string MainMenuItemService(int index);
int MainMenuItemPosition(int index);
bool MainMenuItemHasIcon(int index);
// Chooses the item as a click on it would: a command message to the host window.
bool ChooseMainMenuItem(const std::string& text);

// The options dialog: "Opt/AddPage", and the "ColourPicker" control class.
const int kOptionsApply = 101;      // the Apply button; OK and Cancel are IDOK and IDCANCEL
void RegisterOptionsServices();
void RegisterColourPicker();
HWND OpenOptionsDialog();           // raises "Opt/Initialise" and shows the pages
HWND OptionsDialog();               // the open dialog, or none
HWND OptionsPageWindow(const std::string& title);
int OptionsPageCount();
std::string OptionsPageGroup(int index);
HWND OptionsButton(int command);

// "Utils/ResizeDialog".
void RegisterResizeService();

// "LangPack/TranslateDialog" and "LangPack/TranslateMenu".
void RegisterWindowLanguageServices();

// The icon library: "Skin2/Icons/AddIcon" and "Skin2/Icons/GetIcon". Each
// registration starts an empty library.
void RegisterIconLibraryServices();
struct LibraryIcon {
    std::string section;
    std::string description;
    std::string name;
    std::string defaultFile;
    int defaultIndex = 0;
    HICON icon = nullptr;       // what "Skin2/Icons/GetIcon" answers for the name
};
int LibraryIconCount();
LibraryIcon LibraryIconAt(int index);   // in registration order; an empty record past the end
// The user's choice of another image for a registered name; the icon stays
// the caller's. False for a name the library does not know.
bool ReplaceLibraryIcon(const std::string& name, HICON icon);
// Forgets a name: "Skin2/Icons/GetIcon" answers 0 for it from then on.
bool RemoveLibraryIcon(const std::string& name);

// "PopUp/AddPopUpEx", the pop-up service another plug-in of a real client
// offers: one small window per pop-up with the record's title, message and
// colours, closed by a click or after its timeout (0: five seconds; negative:
// never); at most 20 are open, the oldest closing first. Switch it off with SetServiceEnabled(kPopupService, false).
const char kPopupService[] = "PopUp/AddPopUpEx";
void RegisterPopupService();
// What a pop-up record asked for.
struct PopupShown {
    HostContact contact = 0;
    void* icon = nullptr;
    std::string title;
    std::string message;
    uint32_t background = 0;
    uint32_t textColour = 0;
    int32_t timeout = 0;
    uint32_t tick = 0;          // GetTickCount when the service was called
};
// Every pop-up asked for since the service was registered, oldest first,
// whichever thread asked and whether or not its window is still open.
std::vector<PopupShown> PopupsShown();
void ClearPopupsShown();
// The pop-up windows open now, oldest first; each window's text is its title.
std::vector<HWND> PopupWindows();
// The record an open pop-up window shows; false for any other window.
bool ReadPopupWindow(HWND window, PopupShown* shown);

// Pumps this thread's messages until the condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, unsigned milliseconds);
void PumpPending();

}  // namespace host
