// korvane-bench-transfer FILE [--runs N] [--no-regedit]: times the export of
// the entire large database (made by korvane-make-big-db) and the import of
// that export, with the plug-in's own code in our host, each against a floor
// measured in the same run, and Wine's regedit on the same number of values.
//
// Export: ExportToFile of the entire database, which is what ExportSettings
// does once the save dialog has given a name. Floor: the same reads through
// the host (the module list; per contact its label, ModuleIsEmpty per module,
// ListSettings and one get and FreeVariant per setting of each module it
// holds) and the same bytes written by one buffered stream, one fwrite per
// line. The two files must be equal.
//
// Export memory: a thread samples the process's memory (the pagefile-backed
// bytes) every millisecond during one export; printed is the highest rise
// above the level before it, for the entire database and for the same
// database cut to a tenth of its contacts. Target: the rise does not grow with
// the database (the whole database's within 256 KiB of the tenth's). The same
// meter on an import, which reads its file in pieces, is printed beside it.
//
// Import: ImportTextFile of that export (read as bytes in pieces, parsed,
// written as it goes) into the database as loaded from FILE. Floor: the same
// "DB/Contact/Add" and "DB/Contact/WriteSetting" calls, BLOBs included, made
// directly from a list prepared beforehand. The numbers of calls must be equal.
//
// Peer: regedit /s on a .reg file holding one value for every setting (a key
// per contact and module), then regedit /e of that key; each from its start
// to its exit, once.
//
// Every timed step runs several times, alternating with its floor, and the
// best times are compared: target ratio at most 1.3. Exit status: 0 when every target is met, 1 when
// one is missed, 2 when the benchmark could not run.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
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
#include "host/services.h"
#include "ops/contact_label.h"
#include "plugin/host.h"
#include "transfer/import_file.h"
#include "transfer/settings_text.h"

namespace {

using bench::Fail;
using bench::LoadDatabase;
using bench::Now;
using bench::Series;

const double kRatioTarget = 1.3;
const double kMemoryGrowthTargetKiB = 256;
const size_t kFloorStreamBuffer = 64 * 1024;
const char kRegistryKey[] = "Software\\KorvaneBench";

// Reads the file a piece at a time: the exports are too big to hold twice.
template <typename Piece>
bool ReadPieces(const std::string& path, Piece piece) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    static char chunk[1 << 16];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) piece(chunk, n);
    fclose(file);
    return true;
}

uint64_t FileSize(const std::string& path) {
    uint64_t size = 0;
    ReadPieces(path, [&](const char*, size_t n) { size += n; });
    return size;
}

size_t LineCount(const std::string& path) {
    size_t lines = 0;
    ReadPieces(path, [&](const char* p, size_t n) { lines += static_cast<size_t>(std::count(p, p + n, '\n')); });
    return lines;
}

bool SameFiles(const std::string& one, const std::string& other) {
    FILE* a = fopen(one.c_str(), "rb");
    FILE* b = fopen(other.c_str(), "rb");
    bool same = a && b;
    static char left[1 << 16], right[1 << 16];
    while (same) {
        size_t n = fread(left, 1, sizeof left, a), m = fread(right, 1, sizeof right, b);
        same = n == m && memcmp(left, right, n) == 0;
        if (n == 0) break;
    }
    if (a) fclose(a);
    if (b) fclose(b);
    return same;
}

// ---- the export and its floor ----

double TimeExport(const std::string& path) {
    double start = Now();
    NameList modules;
    if (!ListModules(&modules)) Fail("no module list");
    ExportResult result = ExportToFile(path.c_str(), kWholeDatabase, nullptr, modules);
    FreeNameList(&modules);
    double spent = Now() - start;
    if (result != kExportWritten) Fail("the export was not written");
    return spent;
}

// The line of one setting, as the format has it.
void FloorLine(std::string* line, const char* name, const SettingValue& value) {
    static const char kDigits[] = "0123456789ABCDEF";
    char number[16];
    line->assign(name);
    switch (value.type) {
        case kTypeByte: snprintf(number, sizeof number, "=b%u", value.byteValue); line->append(number); break;
        case kTypeWord: snprintf(number, sizeof number, "=w%u", value.wordValue); line->append(number); break;
        case kTypeDword:
            snprintf(number, sizeof number, "=d%d", static_cast<int>(value.dwordValue));
            line->append(number);
            break;
        case kTypeString:
            line->append("=s");
            for (const char* c = value.text; *c; ++c) line->push_back(*c == '\r' ? '\x02' : *c == '\n' ? '\x03' : *c);
            break;
        case kTypeBlob:
            line->append("=B");
            for (unsigned i = 0; i < value.blob.length; ++i) {
                line->push_back(kDigits[value.blobBytes[i] >> 4]);
                line->push_back(kDigits[value.blobBytes[i] & 15]);
                line->push_back(' ');
            }
            break;
        default: line->clear(); return;
    }
    line->append("\r\n");
}

void FloorBlock(HostContact contact, const NameList& modules, FILE* file, std::string* line) {
    for (const NameNode* module = modules.head; module; module = module->next) {
        if (ModuleIsEmpty(contact, module->text)) continue;
        NameList settings;
        ListSettings(contact, module->text, &settings);
        line->assign("[").append(module->text).append("]\r\n");
        fwrite(line->data(), 1, line->size(), file);
        for (const NameNode* setting = settings.head; setting; setting = setting->next) {
            SettingValue value{};
            SettingQuery query = {module->text, setting->text, &value};
            if (CallHostService("DB/Contact/GetSetting", contact, reinterpret_cast<HostLParam>(&query)) == 0) {
                FloorLine(line, setting->text, value);
                fwrite(line->data(), 1, line->size(), file);
            }
            CallHostService("DB/Contact/FreeVariant", 0, reinterpret_cast<HostLParam>(&value));
        }
        fwrite("\r\n", 1, 2, file);
        FreeNameList(&settings);
    }
    fwrite("\r\n", 1, 2, file);
}

double TimeExportFloor(const std::string& path) {
    double start = Now();
    NameList modules;
    if (!ListModules(&modules)) Fail("no module list");
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) Fail("cannot write the floor's file");
    setvbuf(file, nullptr, _IOFBF, kFloorStreamBuffer);
    std::string line;
    fwrite("Settings\r\n", 1, 10, file);
    FloorBlock(0, modules, file, &line);
    for (HostContact c = CallHostService("DB/Contact/FindFirst", 0, 0); c;
         c = CallHostService("DB/Contact/FindNext", c, 0)) {
        char label[kContactLabelSize];
        ContactLabel(c, label, sizeof label);
        line.assign("CONTACT: ").append(label).append("\r\n");
        fwrite(line.data(), 1, line.size(), file);
        FloorBlock(c, modules, file, &line);
    }
    fclose(file);
    FreeNameList(&modules);
    return Now() - start;
}

// ---- memory during the export ----

std::atomic<bool> gSampling{false};
std::atomic<size_t> gBaseline{0};
std::atomic<size_t> gPeakBytes{0};

size_t MemoryInUse() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

// The first sample is the level before the export, taken once this thread runs.
DWORD WINAPI SampleMemory(void*) {
    size_t first = MemoryInUse();
    gPeakBytes = first;
    gBaseline = first;
    while (gSampling.load()) {
        size_t now = MemoryInUse();
        if (now > gPeakBytes.load()) gPeakBytes = now;
        Sleep(1);
    }
    return 0;
}

// The highest rise of the process's memory during one run of the step, in KiB.
double MemoryRise(double (*step)(const std::string& path), const std::string& path) {
    gBaseline = 0;
    gSampling = true;
    HANDLE sampler = CreateThread(nullptr, 0, SampleMemory, nullptr, 0, nullptr);
    while (gBaseline.load() == 0) Sleep(1);
    step(path);
    gSampling = false;
    WaitForSingleObject(sampler, INFINITE);
    CloseHandle(sampler);
    size_t peak = std::max(gPeakBytes.load(), MemoryInUse());
    return static_cast<double>(peak - gBaseline.load()) / 1024.0;
}

// ---- the import and its floor ----

double TimeImport(const std::string& path) {
    double start = Now();
    if (!ImportTextFile(0, path.c_str())) Fail("the import could not read its file");
    return Now() - start;
}

// One call of the floor: a new contact, or a write to the current one.
struct FloorWrite {
    bool newContact;
    std::string module;
    std::string setting;
    SettingValue value;
    std::string text;
};

void ListWrites(HostContact contact, const NameList& modules, std::vector<FloorWrite>* writes) {
    for (const NameNode* module = modules.head; module; module = module->next) {
        NameList settings;
        if (!ListSettings(contact, module->text, &settings)) continue;
        for (const NameNode* setting = settings.head; setting; setting = setting->next) {
            ReadValue read(contact, module->text, setting->text);
            if (!read.ok()) continue;
            FloorWrite write{false, module->text, setting->text, read.value(), ""};
            if (write.value.type == kTypeString) write.text = read.value().text;
            if (write.value.type == kTypeBlob)
                write.text.assign(reinterpret_cast<const char*>(read.value().blobBytes), read.value().blob.length);
            writes->push_back(write);
        }
        FreeNameList(&settings);
    }
}

std::vector<FloorWrite> PrepareImportFloor() {
    std::vector<FloorWrite> writes;
    NameList modules;
    if (!ListModules(&modules)) Fail("no module list");
    ListWrites(0, modules, &writes);
    for (HostContact c = CallHostService("DB/Contact/FindFirst", 0, 0); c;
         c = CallHostService("DB/Contact/FindNext", c, 0)) {
        writes.push_back(FloorWrite{true, "", "", SettingValue{}, ""});
        ListWrites(c, modules, &writes);
    }
    FreeNameList(&modules);
    return writes;
}

double TimeImportFloor(std::vector<FloorWrite>& writes) {
    double start = Now();
    HostContact contact = 0;
    for (FloorWrite& w : writes) {
        if (w.newContact) {
            contact = static_cast<HostContact>(CallHostService("DB/Contact/Add", 0, 0));
            continue;
        }
        SettingWrite write;
        write.module = w.module.c_str();
        write.setting = w.setting.c_str();
        write.value = w.value;
        if (w.value.type == kTypeString) write.value.text = &w.text[0];
        if (w.value.type == kTypeBlob) write.value.blobBytes = reinterpret_cast<uint8_t*>(&w.text[0]);
        CallHostService("DB/Contact/WriteSetting", contact, reinterpret_cast<HostLParam>(&write));
    }
    return Now() - start;
}

long HostCalls() { return host::ServiceCallCount("DB/Contact/WriteSetting") + host::ServiceCallCount("DB/Contact/Add"); }

// ---- the peer: Wine's regedit ----

void RegText(std::string* out, const char* text) {
    out->push_back('"');
    for (const char* c = text; *c; ++c) {
        if (*c == '\\' || *c == '"') out->push_back('\\');
        out->push_back(*c);
    }
    out->push_back('"');
}

// One value per setting of the database: the same number of values as our export.
size_t WriteRegFile(const std::string& path) {
    NameList modules;
    if (!ListModules(&modules)) Fail("no module list");
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
    size_t values = 0;
    std::vector<HostContact> contacts = {0};
    for (HostContact c = CallHostService("DB/Contact/FindFirst", 0, 0); c;
         c = CallHostService("DB/Contact/FindNext", c, 0))
        contacts.push_back(c);
    for (size_t i = 0; i < contacts.size(); ++i) {
        for (const NameNode* module = modules.head; module; module = module->next) {
            NameList settings;
            if (!ListSettings(contacts[i], module->text, &settings)) continue;
            char key[512];
            FormatText(key, sizeof key, "[HKEY_CURRENT_USER\\%s\\Contact%04u\\%s]\r\n", kRegistryKey,
                       static_cast<unsigned>(i), module->text);
            text += key;
            for (const NameNode* setting = settings.head; setting; setting = setting->next) {
                ReadValue read(contacts[i], module->text, setting->text);
                if (!read.ok()) continue;
                const SettingValue& v = read.value();
                RegText(&text, setting->text);
                char number[32];
                switch (v.type) {
                    case kTypeByte: FormatText(number, sizeof number, "=dword:%08x\r\n", v.byteValue); text += number; break;
                    case kTypeWord: FormatText(number, sizeof number, "=dword:%08x\r\n", v.wordValue); text += number; break;
                    case kTypeDword: FormatText(number, sizeof number, "=dword:%08x\r\n", v.dwordValue); text += number; break;
                    case kTypeString: text += "="; RegText(&text, v.text); text += "\r\n"; break;
                    default:
                        text += "=hex:";
                        for (unsigned b = 0; b < v.blob.length; ++b) {
                            FormatText(number, sizeof number, b ? ",%02x" : "%02x", v.blobBytes[b]);
                            text += number;
                        }
                        text += "\r\n";
                        break;
                }
                ++values;
            }
            text += "\r\n";
            FreeNameList(&settings);
        }
    }
    FreeNameList(&modules);
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) Fail("cannot write the .reg file");
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return values;
}

// A program run to its end; -1 when it could not start or failed.
double TimeProgram(std::string commandLine) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    double start = Now();
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    // This thread owns the host's windows: it keeps answering messages while it waits.
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    double spent = Now() - start;
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code == 0 ? spent : -1;
}

std::string TempFile(const char* name) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "korvane-bench-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

}  // namespace

int main(int argc, char** argv) {
    bench::SetProgramName("korvane-bench-transfer");
    bench::Arguments arguments;
    if (!bench::ReadArguments(argc, argv, "korvane-bench-transfer FILE [--runs N] [--no-regedit]", "--no-regedit",
                              &arguments))
        return 2;
    const char* path = arguments.path;
    int runs = arguments.runs;
    bool regedit = !arguments.flag;
    bench::StartHostOn(path);
    bench::LoadPlugin();

    std::string exported = TempFile("export.txt"), floorFile = TempFile("floor.txt");
    Series exports, exportFloors;
    for (int run = 0; run < runs; ++run) {
        exports.times.push_back(TimeExport(exported));
        exportFloors.times.push_back(TimeExportFloor(floorFile));
    }
    uint64_t exportBytes = FileSize(exported);
    bool sameBytes = SameFiles(exported, floorFile);
    size_t lines = LineCount(exported);

    std::vector<FloorWrite> writes = PrepareImportFloor();
    Series imports, importFloors;
    long importCalls = 0, floorCalls = 0;
    for (int run = 0; run < runs; ++run) {
        LoadDatabase(path);
        long before = HostCalls();
        imports.times.push_back(TimeImport(exported));
        importCalls = HostCalls() - before;
        LoadDatabase(path);
        before = HostCalls();
        importFloors.times.push_back(TimeImportFloor(writes));
        floorCalls = HostCalls() - before;
    }

    // The import's memory, beside the export's: it holds one piece of its file, or its longest line.
    LoadDatabase(path);
    double importRise = MemoryRise(TimeImport, exported);
    LoadDatabase(path);
    double wholeRise = MemoryRise(TimeExport, exported);
    size_t contacts = host::DbContactCount();
    std::vector<HostContact> cut;
    for (HostContact c = host::DbFirstContact(); c; c = host::DbNextContact(c)) cut.push_back(c);
    for (size_t i = contacts / 10; i < cut.size(); ++i) host::DbDeleteContact(cut[i]);
    double tenthRise = MemoryRise(TimeExport, exported);
    uint64_t tenthBytes = FileSize(exported);

    printf("korvane-bench-transfer: %u contacts, export of %.1f MiB in %u lines; best of %d runs\n",
           static_cast<unsigned>(contacts), exportBytes / 1048576.0, static_cast<unsigned>(lines), runs);
    if (!sameBytes) printf("WARNING: the floor's file differs from the export\n");
    if (importCalls != floorCalls) printf("WARNING: host calls differ: import %ld, floor %ld\n", importCalls, floorCalls);
    bool met = bench::PrintRatio("export", exports, exportFloors, kRatioTarget);
    met = bench::PrintRatio("import", imports, importFloors, kRatioTarget) && met;
    bool flat = wholeRise <= tenthRise + kMemoryGrowthTargetKiB;
    printf("export memory: rise %.0f KiB for the whole database, %.0f KiB for a tenth of its contacts (%.1f MiB "
           "file) (target: within %.0f KiB: %s)\n",
           wholeRise, tenthRise, tenthBytes / 1048576.0, kMemoryGrowthTargetKiB, flat ? "met" : "MISSED");
    printf("import memory: rise %.0f KiB for a %.1f MiB file (read in pieces)\n", importRise,
           exportBytes / 1048576.0);
    met = flat && met;

    if (regedit) {
        LoadDatabase(path);
        std::string reg = TempFile("peer.reg"), regExport = TempFile("peer-export.reg");
        size_t values = WriteRegFile(reg);
        RegDeleteTreeA(HKEY_CURRENT_USER, kRegistryKey);
        double regImport = TimeProgram("regedit.exe /s \"" + reg + "\"");
        double regExportTime =
            TimeProgram("regedit.exe /e \"" + regExport + "\" \"HKEY_CURRENT_USER\\" + kRegistryKey + "\"");
        uint64_t regExportBytes = FileSize(regExport);
        RegDeleteTreeA(HKEY_CURRENT_USER, kRegistryKey);
        printf("peer: wine regedit, %u values (%.1f MiB .reg): import %.1f ms, export %.1f ms (%.1f MiB); "
               "ours: import %.1f ms, export %.1f ms\n",
               static_cast<unsigned>(values), FileSize(reg) / 1048576.0, regImport, regExportTime,
               regExportBytes / 1048576.0, imports.Best(), exports.Best());
        remove(reg.c_str());
        remove(regExport.c_str());
    }
    fflush(stdout);
    remove(exported.c_str());
    remove(floorFile.c_str());
    bench::StopPluginAndHost();
    return met ? 0 : 1;
}
