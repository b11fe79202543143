// What the uninstaller tests build and observe: an installed application (files, folders,
// its uninstall key, uninst.exe carrying a real log) and the uninstaller run as a process.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "processes.h"
#include "self_delete_batches.h"
#include "temp_folder.h"
#include "uninstall_key.h"
#include "wait.h"

struct LogRow {
    std::string path;
    uint32_t isFolder;
};

// The log's bytes as the setup program writes them.
std::string ComposeLog(const std::string& appName, const std::string& displayName,
                       const std::vector<LogRow>& rows);
// The same with the stored count replaced, for damaged logs.
void OverwriteCount(std::string* log, int32_t count);

// A copy of the built uninst.exe at `exe`, with `log` embedded as RT_DATA "5000" unless
// `embed` is false. Returns false when either step failed.
bool PlaceUninstaller(const std::string& exe, const std::string& log, bool embed = true);

// Replaces the removal dialog's template in the copy by one the system cannot make.
bool BreakDialogTemplate(const std::string& exe);


// A name no other test uses, so that cases never share a key.
std::string UniqueAppName(const char* tag);


// Waits for the process's dialog with that caption, reads its text, presses the button and
// waits for the box to go. False (and no press) when no box came.
bool AnswerMessageBox(const std::string& caption, DWORD processId, int button,
                      std::string* text);

// Builds files and folders: entries ending in '\\' are folders, others files.
void MakeEntries(const std::string& root, const std::vector<std::string>& entries);
