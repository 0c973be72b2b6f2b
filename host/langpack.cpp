// The language pack's text translation. Without a language file every text
// translates to itself. A translation, once known, keeps its address.
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "host/host_services.h"
#include "host/services.h"

namespace host {
namespace {

std::mutex gLock;
std::map<std::string, std::string, std::less<>> gTranslations;

HostResult TranslateString(HostWParam, HostLParam text) {
    return reinterpret_cast<HostResult>(TranslateText(reinterpret_cast<const char*>(text)));
}

void StripLineEnd(std::string* line) {
    while (!line->empty() && (line->back() == '\r' || line->back() == '\n')) line->pop_back();
}

// A text of the file is one line: "\n", "\r" and "\t" stand for a line feed, a
// carriage return and a tab, "\\" for one backslash; any other backslash stays.
std::string Unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char next = i + 1 < text.size() ? text[i + 1] : 0;
        char meant = next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next == '\\' ? '\\' : 0;
        if (text[i] != '\\' || !meant) {
            out += text[i];
            continue;
        }
        out += meant;
        ++i;
    }
    return out;
}

}  // namespace

void AddTranslation(const char* english, const char* translation) {
    std::lock_guard<std::mutex> guard(gLock);
    gTranslations.emplace(english, translation);   // the first translation stays
}

void ClearTranslations() {
    std::lock_guard<std::mutex> guard(gLock);
    gTranslations.clear();
}

const char* TranslateText(const char* english) {
    if (!english) return english;
    std::lock_guard<std::mutex> guard(gLock);
    auto it = gTranslations.find(english);
    return it == gTranslations.end() ? english : it->second.c_str();
}

bool LoadLanguageFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) return false;
    std::string line, english;
    bool pending = false;
    while (std::getline(file, line)) {
        StripLineEnd(&line);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            english = Unescaped(line.substr(1, line.size() - 2));
            pending = true;
        } else if (pending && !line.empty() && line[0] != ';') {
            AddTranslation(english.c_str(), Unescaped(line).c_str());
            pending = false;
        }
    }
    return true;
}

void RegisterLanguageServices() { MakeService("LangPack/TranslateString", TranslateString); }

}  // namespace host
