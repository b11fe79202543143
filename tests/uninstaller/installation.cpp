// Builds installed applications for the uninstaller tests and drives the real uninst.exe.
#include "installation.h"

#include <cstring>

#include "message_box_watcher.h"
#include "records.h"
#include "resource_names.h"
#include "text.h"
#include "uninstall_log.h"
#include "utilities.h"
#include "string_sink.h"

// Rows become log items in their given order; the extra string is always "Merci.", and
// WriteUninstallLogTo streams the bytes into log through AppendToString.
std::string ComposeLog(const std::string& appName, const std::string& displayName,
                       const std::vector<LogRow>& rows) {
    UninstallLogNames names{};
    CopyText(names.AppName, kPathSize, appName.c_str());
    CopyText(names.DisplayName, kPathSize, displayName.c_str());
    CopyText(names.ExtraString, kPathSize, "Merci.");
    TList<InstalledItem> items;
    for (const LogRow& row : rows) {
        InstalledItem item{};
        CopyText(item.path, kPathSize, row.path.c_str());
        item.isFolder = row.isFolder;
        items.Append(&item);
    }
    std::string log;
    WriteUninstallLogTo(names, items, AppendToString, &log);
    return log;
}

// The count sits right after the names block, at byte kLogNamesSize, so log must hold at least
// kLogNamesSize + 4 bytes.
void OverwriteCount(std::string* log, int32_t count) {
    std::memcpy(&(*log)[kLogNamesSize], &count, sizeof count);
}

bool PlaceUninstaller(const std::string& exe, const std::string& log, bool embed) {
    std::string built = ModulePath();
    // The built uninst.exe is taken from the running module's folder, and an existing file at exe
    // is overwritten.
    built = built.substr(0, built.rfind('\\')) + "\\uninst.exe";
    if (!CopyFileA(built.c_str(), exe.c_str(), FALSE)) return false;
    if (!embed) return true;
    TempFolder scratch;
    // EmbedFileResource reads from a path, so the log goes to a scratch file first; only a return
    // of 1 counts as embedded.
    std::string logFile = scratch / "Temp_002.log";
    return WriteWholeFile(logFile, log) &&
           EmbedFileResource(nullptr, exe.c_str(), logFile.c_str(), kDataResourceType, kUninstallLogResourceName) == 1;
}

bool BreakDialogTemplate(const std::string& exe) {
    // A classic template whose window class does not exist: style, extended style, no
    // controls, position and size, no menu, the class name, an empty title.
    std::vector<WORD> words = {0x08C0, 0x80C0, 0, 0, 0, 0, 0, 250, 200, 0};
    // Each name character widens to one WORD; the two zero words then end the class name and give
    // the empty title.
    for (const char* c = "PasDeClasse"; *c; ++c) words.push_back(static_cast<WORD>(*c));
    words.insert(words.end(), {0, 0});
    HANDLE update = BeginUpdateResourceA(exe.c_str(), FALSE);
    if (!update) return false;
    // Replaces dialog 100 in US English; a failed update is discarded, not committed.
    bool replaced = UpdateResourceA(update, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(100),
                                    MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), words.data(),
                                    static_cast<DWORD>(words.size() * sizeof(WORD)));
    return EndUpdateResourceA(update, !replaced) && replaced;
}

std::string UniqueAppName(const char* tag) {
    static unsigned counter = 0;
    char name[80];
    // Process id plus a per-process counter: the second call with "links" in process 1234 gives
    // "FstUninst_links_1234_2".
    FormatText(name, sizeof name, "FstUninst_%s_%lu_%u", tag, GetCurrentProcessId(), ++counter);
    return name;
}

bool AnswerMessageBox(const std::string& caption, DWORD processId, int button,
                      std::string* text) {
    HWND box = WaitForDialog(caption, 60000, processId);
    if (!box) return false;
    *text = MessageBoxText(box);
    PressDialogButton(box, button);
    // After the press, the result is whether the box went within 30 s.
    return WaitUntil([box] { return !IsWindow(box); }, 30000);
}

void MakeEntries(const std::string& root, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        std::string path = root + "\\" + entry;
        // The trailing backslash is dropped for CreateDirectoryA, which makes no parents, so a
        // folder must come before its contents; entries must be non-empty, as back() is read.
        if (entry.back() == '\\') CreateDirectoryA(path.substr(0, path.size() - 1).c_str(), nullptr);
        else WriteWholeFile(path, "contenu");
    }
}
