// What the engine's tests share: running the engine host as a separate process with a
// payload of our choosing, answering its message boxes, and reading back resources and
// the uninstall key.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource_reader.h"
#include "temp_folder.h"
#include "uninstall_key.h"

struct RecordedItem {
    unsigned flag;
    std::string path;
    bool operator==(const RecordedItem& other) const {
        return flag == other.flag && path == other.path;
    }
};

struct SeenBox {
    std::string caption;
    std::string text;
};

struct HostRun {
    bool finished = false;
    int result = -1;
    long barPosition = -1;
    long barMaximum = -1;
    long barMoves = -1;  // positions set on the bar after its first (0)
    long barBackwardMoves = -1;  // of those, positions below the one before
    long barMovesSent = -1;  // of those, sent from another thread than the dialog's
    std::vector<RecordedItem> items;
    std::vector<SeenBox> boxes;  // every message box the host showed, in order
};

struct PayloadFile {
    std::string folder;
    std::string name;
    std::string bytes;
};

// Deterministic, distinct bytes for a file of the payload.
std::string SampleBytes(size_t size, unsigned seed);

// "file=" lines for the files and the payload that carries their bytes back to back.
std::string FileLines(const std::vector<PayloadFile>& files);
std::string JoinBytes(const std::vector<PayloadFile>& files);

// A copy of the host in `folder`, carrying `payload` as RT_DATA "5000" unless null.
std::string MakeHost(const TempFolder& folder, const std::string* payload);

// Runs the host on the job text (output=... is added). Message boxes are answered with
// `answers` in order, then with IDOK. `tempFolder`, when given, is the host's TMP/TEMP.
HostRun RunHost(const std::string& host, const std::string& job,
                const std::vector<int>& answers = {}, const std::string& tempFolder = "");

// The host ended by itself with `result` and showed no message box.
testing::AssertionResult RanQuietly(const HostRun& run, int result);

// A name no other run or test uses, for keys and shortcuts that live outside temp folders.
std::string UniqueName(const std::string& stem);
