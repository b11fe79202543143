// Running the engine host and reading back what it left behind.
#include "engine_support.h"

#include <fstream>
#include <set>
#include <sstream>

#include "environment.h"
#include "message_box_watcher.h"
#include "resource_names.h"
#include "utilities.h"
#include "wait.h"

namespace {

const char kProgressCaption[] = "Extraction fichiers...";
// Two minutes; past this, RunHost ends the host with exit code 1, so the run reads as unfinished.
const DWORD kHostTimeoutMs = 120000;

// Filled by FindMessageBox: processId is the host to look in, and found stays null when no box is
// showing.
struct BoxSearch {
    DWORD processId;
    HWND found;
};

// A visible dialog of the process other than the progress dialog: a message box.
BOOL CALLBACK FindMessageBox(HWND window, LPARAM parameter) {
    BoxSearch* search = reinterpret_cast<BoxSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[64] = {};
    char caption[300] = {};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, caption, sizeof caption);
    // "#32770" is the dialog class that message boxes use; only visible ones owned by the host
    // count, and the progress dialog is told apart by its caption.
    if (owner != search->processId || lstrcmpA(className, "#32770") != 0 ||
        !IsWindowVisible(window) || lstrcmpA(caption, kProgressCaption) == 0)
        return TRUE;
    search->found = window;
    // Returning FALSE stops EnumWindows at the first match, so one box is answered per poll.
    return FALSE;
}

void AnswerBox(HWND box, int answer, HostRun* run) {
    char caption[300] = {};
    // Caption and text are read before the button is pressed, while the box still exists.
    GetWindowTextA(box, caption, sizeof caption);
    run->boxes.push_back({caption, MessageBoxText(box)});
    PressDialogButton(box, answer);
    // Waiting for the box to go keeps the next poll from finding and answering the same box a
    // second time.
    WaitUntil([box] { return !IsWindow(box); });
}

// "flag|path", as the host writes an item.
RecordedItem ParseItem(const std::string& value) {
    size_t bar = value.find('|');
    // For "1|C:\\App" this gives {1, "C:\\App"}; a flag that is not a number makes std::stoul
    // throw.
    return {static_cast<unsigned>(std::stoul(value.substr(0, bar))), value.substr(bar + 1)};
}

// Keys missing from the file leave HostRun's defaults of -1, and unknown keys are skipped, so a
// host that never wrote its output still yields a readable run.
void ReadOutput(const std::string& path, HostRun* run) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "result") run->result = std::stoi(value);
        else if (key == "barpos") run->barPosition = std::stol(value);
        else if (key == "barmax") run->barMaximum = std::stol(value);
        else if (key == "barmoves") run->barMoves = std::stol(value);
        else if (key == "barbackward") run->barBackwardMoves = std::stol(value);
        else if (key == "barsent") run->barMovesSent = std::stol(value);
        else if (key == "item") run->items.push_back(ParseItem(value));
    }
}


}  // namespace

std::string SampleBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    // The seed is mixed in once, and each byte is bits 16 to 23 of the state after one linear
    // congruential step, so the same size and seed always give the same bytes.
    unsigned state = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 16);
    }
    return bytes;
}

std::string FileLines(const std::vector<PayloadFile>& files) {
    std::ostringstream lines;
    for (const PayloadFile& file : files)
        lines << "file=" << file.bytes.size() << "|" << file.folder << "|" << file.name << "\n";
    return lines.str();
}

std::string JoinBytes(const std::vector<PayloadFile>& files) {
    std::string joined;
    for (const PayloadFile& file : files) joined += file.bytes;
    return joined;
}

std::string MakeHost(const TempFolder& folder, const std::string* payload) {
    std::string module = ModulePath();
    std::string original = module.substr(0, module.rfind('\\')) + "\\engine_host.exe";
    std::string host = folder / "engine_host.exe";
    // An empty path tells the caller the host could not be made.
    if (!CopyFileA(original.c_str(), host.c_str(), FALSE)) return "";
    if (payload) {
        std::string source = folder / "payload.bin";
        WriteWholeFile(source, *payload);
        if (!EmbedFileResource(nullptr, host.c_str(), source.c_str(), kDataResourceType, kUninstallLogResourceName)) return "";
        // The payload's source file is removed only after a successful embed.
        DeleteFileA(source.c_str());
    }
    return host;
}

HostRun RunHost(const std::string& host, const std::string& job, const std::vector<int>& answers,
                const std::string& tempFolder) {
    HostRun run;
    std::string folder = host.substr(0, host.rfind('\\'));
    std::string jobPath = folder + "\\job.txt", outputPath = folder + "\\output.txt";
    // A stale output from an earlier run would otherwise be read back if this host died before
    // writing its own.
    DeleteFileA(outputPath.c_str());
    // The output key is appended last, so it overrides any output= line already in the job text,
    // because ReadJob keeps the last value of a key.
    WriteWholeFile(jobPath, job + "\noutput=" + outputPath + "\n");

    std::string command = "\"" + host + "\" \"" + jobPath + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    {
        // The override covers only the process creation, since the child takes its environment
        // when it is created.
        TempFolderOverride temp(tempFolder);
        if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process))
            return run;
    }
    size_t answered = 0;
    DWORD start = GetTickCount();
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
        if (GetTickCount() - start > kHostTimeoutMs) {
            TerminateProcess(process.hProcess, 1);  // our own child, stuck: the test fails
            break;
        }
        BoxSearch search{process.dwProcessId, nullptr};
        EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            // Answers are used in the order the boxes appear; once the list runs out, every
            // further box gets IDOK.
            int answer = answered < answers.size() ? answers[answered] : IDOK;
            ++answered;
            AnswerBox(search.found, answer, &run);
        }
    }
    // Starting from 1 means a failed GetExitCodeProcess, like a terminated host, counts as
    // unfinished; only the host's own return 0 counts as finished.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    run.finished = code == 0;
    ReadOutput(outputPath, &run);
    return run;
}

testing::AssertionResult RanQuietly(const HostRun& run, int result) {
    if (!run.finished) return testing::AssertionFailure() << "the host did not end by itself";
    if (run.result != result)
        return testing::AssertionFailure() << "result " << run.result << ", expected " << result;
    if (!run.boxes.empty())
        return testing::AssertionFailure() << "message box \"" << run.boxes[0].text << "\"";
    return testing::AssertionSuccess();
}

std::string UniqueName(const std::string& stem) {
    // The process id keeps names apart across concurrently running test processes, and the counter
    // keeps them apart within one.
    static unsigned counter = 0;
    std::ostringstream name;
    name << stem << "_" << GetCurrentProcessId() << "_" << ++counter;
    return name.str();
}
