/*
 * Runs the host in two ways for tests: inside the test process through WinHostTest, and as a child
 * process whose exit code and standard error are collected. Program and plug-in paths are built
 * from the running executable's folder, so the working directory does not matter. StartWith and
 * TearDown share started_, which decides whether there is a host to stop. The child's error text
 * passes through a file in a scratch folder.
 */
#include "tests/support/win_host.h"

#include <windows.h>

#include <cstdio>

#include "host/host_services.h"

std::string BesideTests(const std::string& name) {
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string path(self, n);
    // "C:\bin\tests.exe" leaves "C:\bin\"; with no separator, npos + 1 wraps to 0 and only the
    // name is returned.
    return path.substr(0, path.find_last_of("\\/") + 1) + name;
}

std::string KorvaneDllPath() { return BesideTests("korvane.dll"); }

std::string TestPluginDllPath() { return BesideTests("korvane-test-plugin.dll"); }

std::string ScratchFolder(const std::string& name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its result with a backslash. The process id keeps test programs running at
    // once apart, but a second call with the same name in one process empties the folder again.
    std::string folder = std::string(temp) + "korvane-tests-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    // Wine hands out process ids again, so an earlier run's folder of the same
    // name may still hold its files: a save dialog would then stop to ask
    // whether to replace one. Every test starts with the folder empty.
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Subfolders, and the "." and ".." entries, are left alone.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + "\\" + found.cFileName).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return folder;
}

int RunHostProgram(const std::string& arguments, unsigned milliseconds) {
    return RunHostProgramCapturing(arguments, milliseconds, nullptr);
}

int RunHostProgramCapturing(const std::string& arguments, unsigned milliseconds, std::string* errorOutput) {
    std::string line = "\"" + BesideTests("korvane-host.exe") + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::string errorFile = ScratchFolder("host-stderr") + "\\stderr.txt";
    HANDLE errors = INVALID_HANDLE_VALUE;
    if (errorOutput) {
        // The handle must be inheritable, and CreateProcessA must be told to inherit, for the
        // child to write to it.
        SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
        errors = CreateFileA(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (errors == INVALID_HANDLE_VALUE) return -2;
        // This flag replaces all three standard handles, so input and output are passed on along
        // with the error file.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = errors;
    }
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, errorOutput != nullptr, 0, nullptr, nullptr,
                                  &startup, &process);
    // The child holds its own copy by now; this one is closed before the early return too.
    if (errors != INVALID_HANDLE_VALUE) CloseHandle(errors);
    if (!started) return -2;
    int code = -1;
    if (WaitForSingleObject(process.hProcess, milliseconds) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        code = static_cast<int>(exitCode);
    } else {
        // The 99 is not returned: code stays -1 for a timeout. Termination is not immediate, so
        // the second wait lets the process go before its error file is read.
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, milliseconds);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (errorOutput) {
        *errorOutput = ReadFileBytes(errorFile);
        DeleteFileA(errorFile.c_str());
    }
    return code;
}

std::string ReadFileBytes(const std::string& path) {
    std::string bytes;
    FILE* file = fopen(path.c_str(), "rb");
    // A file that cannot be opened reads the same as an empty one.
    if (!file) return bytes;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    fclose(file);
    return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    // A failed assertion leaves only this function; the calling test runs on unless it checks for
    // that.
    ASSERT_NE(file, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

void WinHostTest::StartWith(const std::vector<std::string>& plugins, const std::string& database) {
    host::HostOptions options;
    options.plugins = plugins;
    options.databasePath = database;
    options.showWindow = false;
    host::ClearHostFaults();
    std::string error;
    ASSERT_TRUE(host::StartHost(options, &error)) << error;
    // Reached only after a successful start, since the assertion returns on failure and TearDown
    // must then not stop a host that never ran.
    started_ = true;
}

void WinHostTest::TearDown() {
    // A fault set by the test must not hinder the host's own stop.
    host::ClearHostFaults();
    if (started_) host::StopHost();
    started_ = false;
}
