// Every dialog of the plug-in is translated once, when it opens.
#pragma once

#include <windows.h>

// Hands the dialog and all its controls to "LangPack/TranslateDialog".
void TranslateDialog(HWND dialog);
