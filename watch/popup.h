// The pop-up raised when a watched setting changes, and the record of the
// pop-up service "PopUp/AddPopUpEx" that another plug-in of the host offers.
// Our host includes this same declaration. No <windows.h> here: the icon and
// the window procedure travel as opaque pointers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/host_api.h"

const size_t kPopupTextSize = 2048;      // title and message, each with its zero

// wParam of "PopUp/AddPopUpEx" (lParam 0), in the host's layout.
struct PopupRecord {
    HostContact contact;                 // 0 for the NULL contact
    void* icon;                          // icon handle
    char title[kPopupTextSize];
    char message[kPopupTextSize];
    uint32_t background;                 // Windows colour 0x00BBGGRR
    uint32_t textColour;
    void* windowProcedure;               // none
    void* privateData;
    int32_t timeout;                     // seconds; -1 stays until dismissed
    uint8_t reserved[16];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(PopupRecord) == 4140, "pop-up record");
static_assert(offsetof(PopupRecord, title) == 8, "pop-up title");
static_assert(offsetof(PopupRecord, message) == 2056, "pop-up message");
static_assert(offsetof(PopupRecord, background) == 4104, "pop-up colours");
static_assert(offsetof(PopupRecord, timeout) == 4120, "pop-up timeout");
#endif

const int32_t kPopupStays = -1;

// Builds the pop-up for the setting's current value and hands it to the
// pop-up service. Nothing is raised when the setting cannot be read or has a
// type without a message (BLOB). A pop-up that stands for several changes says
// how many at the end of its title.
void ShowChangePopup(HostContact contact, const char* module, const char* setting, int changes = 1);

// The options page's "UsePopUps": pop-ups for watched settings are on.
bool PopUpsOn();

// A watched setting changed: its pop-up now, or later as watch/popup_pacing.h
// allows, raised then by the pop-up pacer's worker.
void RaiseChangePopup(HostContact contact, const char* module, const char* setting);
// Load: the pacer starts afresh. Unload: pending pop-ups are dropped, the
// worker ends and none starts again.
void StartPopupPacing();
void StopPopupPacing();
