// A scratch file for a test, like tmpfile() but with a name of its own:
// under Wine, tmpfile() now and then fails when test programs run side by
// side. The file is deleted when it is closed.
#pragma once

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#include <unistd.h>
#endif

inline FILE* ScratchFile() {
#ifdef _WIN32
    char folder[MAX_PATH] = "";
    char path[MAX_PATH] = "";
    if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "kvt", 0, path)) return tmpfile();
    FILE* file = fopen(path, "w+bD");     // "D": deleted when closed
    return file ? file : tmpfile();
#else
    char path[] = "/tmp/korvane-test-XXXXXX";
    int descriptor = mkstemp(path);
    if (descriptor < 0) return tmpfile();
    unlink(path);
    FILE* file = fdopen(descriptor, "w+b");
    if (!file) close(descriptor);
    return file;
#endif
}
