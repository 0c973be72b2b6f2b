// Registration of the host's own services and events, grouped by area.
#pragma once

#include <string>

#include "plugin/host_api.h"

namespace host {

// "DB/..." services and the events "DB/Contact/SettingChanged", "DB/Contact/Added"
// and "DB/Contact/Deleted".
void RegisterDatabaseServices();
// What a database service returns when it fails: 0 (no contact) for
// "DB/Contact/Add", "DB/Contact/FindFirst" and "DB/Contact/FindNext", -1 for
// "DB/Contact/EnumSettings", 1 for the others.
HostResult DatabaseFailureResult(const char* service);
// Makes a database service fail with that result (see host::FailService).
void FailDatabaseService(const char* service, long firstCall = 1, bool onlyThatCall = false);
// Every service fault and the value copy fault are cleared.
void ClearHostFaults();
// "DB/Crypt/EncodeString" and "DB/Crypt/DecodeString".
void RegisterCryptServices();
// "CList/GetContactDisplayName" and "Proto/GetContactBaseProto".
void RegisterContactServices();
// "Miranda/Thread/Push" and "Miranda/Thread/Pop".
void RegisterThreadServices();
// "LangPack/TranslateString".
void RegisterLanguageServices();

// Protocols the host has loaded; a contact's protocol is its "Protocol"/"p" text.
void LoadProtocol(const char* name);
void UnloadProtocol(const char* name);
void UnloadAllProtocols();

// The language pack: pairs of lines "[English text]" and "translation", in
// which "\n", "\r", "\t" and "\\" stand for a line feed, a carriage return,
// a tab and a backslash.
bool LoadLanguageFile(const std::string& path);
void AddTranslation(const char* english, const char* translation);
void ClearTranslations();
const char* TranslateText(const char* english);

// The registry of running plug-in threads.
int RunningPluginThreads();
long PluginThreadPushes();
long PluginThreadPops();
// True when every registered thread ended within the time limit.
bool WaitForPluginThreads(unsigned milliseconds);
void ResetPluginThreads();

}  // namespace host
