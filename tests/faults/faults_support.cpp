// Helpers of the fault cases.
#include "faults_support.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/progress_ids.h"
#include "install_journal.h"
#include "message_box_watcher.h"
#include "model/wizard_ids.h"
#include "native_process.h"
#include "pages/page_additional.h"
#include "pages/page_directory.h"
#include "pages/page_start_menu.h"
#include "resource_names.h"
#include "resource_reader.h"
#include "uninstall_log.h"

namespace {

// Milliseconds RunScript waits for a status file; a script that has not answered by then counts as
// one that did not run.
const DWORD kScriptWait = 60000;

// Prefixes the drive Z: that Wine starts Unix programs through and turns every slash into a
// backslash: "/tmp/a" becomes "Z:\tmp\a". The input must be an absolute Unix path.
std::string WindowsPathOfUnix(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Each call gives a new name, unique within the process by the atomic counter and across processes
// by the process id, so a mount and its unmount, or two drives, never read each other's reply:
// ".1234.1", then ".1234.2".
std::string StatusFileName() {
    static std::atomic<int> counter{0};
    return "/tmp/setup-faults-status." + std::to_string(GetCurrentProcessId()) + "." +
           std::to_string(++counter);
}

}  // namespace

// Returns a new drive the caller deletes; the size string goes to the script unchanged, and the
// caller must check Mounted() before using Root().
ScratchDrive* ScratchDrive::SmallDisk(char letter, const char* size) {
    return new ScratchDrive(letter, "tmpfs", size);
}

// The folder is passed as its native path in quotes, so a path with spaces stays one argument to
// the shell script.
ScratchDrive* ScratchDrive::ReadOnlyView(char letter, const std::string& windowsFolder) {
    return new ScratchDrive(letter, "readonly", "\"" + NativePath(windowsFolder) + "\"");
}

// Runs "<kind> <status file> <letter> <what>". The drive is mounted only when the reply starts
// with "ok "; any other reply becomes the refusal text as it stands.
ScratchDrive::ScratchDrive(char driveLetter, const std::string& kind, const std::string& what)
    : letter(driveLetter) {
    std::string reply;
    if (!RunScript(kind + " %s " + std::string(1, letter) + " " + what, &reply))
        refusal = "the mount script did not run under this Wine";
    else if (reply.compare(0, 3, "ok ") == 0)
        mounted = true;
    else
        refusal = reply;
}

// Asks for the unmount even when the mount was refused; the reply is not checked.
ScratchDrive::~ScratchDrive() {
    std::string reply;
    RunScript("unmount %s " + std::string(1, letter), &reply);
}

// The script is a Unix program: Wine starts it when asked for it through Z:. Its last act
// is to write the status file, so the test waits for that file, not for a process.
bool ScratchDrive::RunScript(const std::string& arguments, std::string* reply) const {
    // The arguments must hold "%s"; only its first occurrence is replaced by the status path.
    const std::string status = StatusFileName();
    std::string filled = arguments;
    filled.replace(filled.find("%s"), 2, status);
    // False here means Wine could not start the script at all.
    if (!StartUnixProgram(std::string("/bin/sh ") + FAULTS_MOUNT_SCRIPT + " " + filled)) return false;
    const std::string statusFile = WindowsPathOfUnix(status);
    // A timeout gives false, like a failed start, so the constructor reports that the script did
    // not run.
    if (!WaitUntil([&] { return FileExists(statusFile); }, kScriptWait)) return false;
    // Trailing CR and LF are stripped so that "ok" replies compare and refusals print without a
    // line break.
    ReadWholeFile(statusFile, reply);
    while (!reply->empty() && (reply->back() == '\n' || reply->back() == '\r')) reply->pop_back();
    DeleteFileA(statusFile.c_str());
    return true;
}

namespace {

// Rebuilt on each call; JournalsOf calls it once per directory entry.
std::string JournalFolder() {
    char windows[MAX_PATH] = {};
    GetSystemWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + "\\Journaux d'installation";
}

// Whether the journal `path` is one of `appName`'s runs, and whether that run succeeded.
void ReadJournal(const std::string& path, const std::string& appName, bool* ours, bool* committed) {
    std::string bytes;
    TList<JournalRecord> records;
    *ours = *committed = false;
    // An unreadable or unparsable file leaves both flags false, so JournalsOf skips it.
    if (!ReadWholeFile(path, &bytes) || !ParseJournal(bytes.data(), bytes.size(), &records)) return;
    // The last application record decides ours; any committed record, wherever it is, marks the
    // run as successful.
    for (auto* node = records.First(); node; node = node->next) {
        const JournalRecord& record = node->value;
        if (record.kind == JournalApplication) *ours = std::string(record.text, record.textSize) == appName;
        if (record.kind == JournalCommitted) *committed = true;
    }
}

}  // namespace

// Keeps every file in the journal folder whose application record names appName, counting the
// committed ones among them. A missing folder gives an empty result; subfolders are skipped.
FoundJournals JournalsOf(const std::string& appName) {
    FoundJournals found;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((JournalFolder() + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return found;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::string path = JournalFolder() + "\\" + entry.cFileName;
        bool ours = false, committed = false;
        ReadJournal(path, appName, &ours, &committed);
        if (!ours) continue;
        found.paths.push_back(path);
        found.committed += committed;
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return found;
}

// Deterministic content: seed 1 gives byte 0 = 7 and byte 1 = (131 + 7) % 256 = 138. Two seeds
// differ by 7 at every byte, and the i / 251 term keeps the pattern from repeating every 256
// bytes.
std::string PatternBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) % 256);
    return bytes;
}

// Pads start with fill, or cuts it, to exactly length characters: Long("Dossier ", 10, 'd') is
// "Dossier dd".
std::string Long(const std::string& start, size_t length, char fill) {
    return (start + std::string(length, fill)).substr(0, length);
}

// Adds "\" plus at most 120 characters per segment until the path is length characters long. Each
// step adds at most the room left, so the path never runs past length.
std::string FolderOfLength(const std::string& base, size_t length) {
    std::string folder = base;
    while (folder.size() < length) {
        // Characters left once the next backslash is counted.
        size_t room = length - folder.size() - 1;
        folder += "\\" + Long("Dossier ", room < 120 ? room : 120, 'd');
        // A remainder of one would make the next segment a bare "\". Instead the last 'd' becomes
        // 'e' and 'f' is added: base 10, length 132 gives 131 characters after one segment, and
        // this makes 132.
        if (length - folder.size() == 1) folder.back() = 'e', folder += "f";  // no 1-char tail
    }
    return folder.substr(0, length);
}

std::string PackWithFiles(const TempFolder& folder, const PackedApp& app,
                          const std::vector<std::string>& contents) {
    // The result is ignored: a folder that already exists is fine, and a real failure shows up as
    // the first write failing.
    CreateDirectoryA((folder / "source").c_str(), nullptr);
    for (size_t i = 0; i < app.files.size() && i < contents.size(); ++i)
        if (!WriteWholeFile(folder / ("source\\" + app.files[i].first), contents[i])) return "";
    return PackSetup(folder, app);
}

namespace {

// Types only when the field differs from installDir, then waits until the field shows it. Callers
// wrap it in ASSERT_NO_FATAL_FAILURE, because an ASSERT here only leaves this helper.
void ShowInstallFolder(const WizardDriver& wizard, const std::string& installDir) {
    ASSERT_TRUE(wizard.WaitForPage(kWelcome, kStartWait));
    ASSERT_TRUE(wizard.NextTo(kFolder));
    if (wizard.Text(IDC_FOLDER) != installDir) {
        wizard.Type(IDC_FOLDER, installDir);
        ASSERT_TRUE(WaitUntil([&] { return wizard.Text(IDC_FOLDER) == installDir; }));
    }
}

// Clicks only an unticked box, since clicking a ticked one would clear it.
void Tick(const WizardDriver& wizard, int id) {
    if (!wizard.Checked(id)) wizard.Click(id);
    ASSERT_TRUE(WaitUntil([&] { return wizard.Checked(id); })) << "box " << id;
}

}  // namespace

// Goes Welcome, Folder, Summary, leaving the pages in between on their defaults, and presses
// "Installer" without waiting for the outcome.
void DriveToInstall(const WizardDriver& wizard, const std::string& installDir) {
    ASSERT_NO_FATAL_FAILURE(ShowInstallFolder(wizard, installDir));
    ASSERT_TRUE(wizard.NextTo(kSummary));
    ASSERT_TRUE(wizard.Next());  // "Installer"
}

void DriveToInstallWithEveryShortcut(const WizardDriver& wizard, const std::string& installDir) {
    ASSERT_NO_FATAL_FAILURE(ShowInstallFolder(wizard, installDir));
    ASSERT_TRUE(wizard.NextTo(kStartMenu));
    ASSERT_NO_FATAL_FAILURE(Tick(wizard, IDC_START_MENU));
    ASSERT_NO_FATAL_FAILURE(Tick(wizard, IDC_PROGRAMS));
    ASSERT_TRUE(wizard.NextTo(kTasks));
    ASSERT_NO_FATAL_FAILURE(Tick(wizard, IDC_DESKTOP));
    ASSERT_TRUE(wizard.NextTo(kSummary));
    ASSERT_TRUE(wizard.Next());  // "Installer"
}

// Returns "" on success, otherwise a short reason or the caption and text of the first message box
// seen.
std::string InstallThroughWizard(const TempFolder& folder, const PackedApp& app,
                                 const std::vector<std::string>& contents,
                                 const std::string& installDir) {
    std::string setup = PackWithFiles(folder, app, contents);
    if (setup.empty()) return "packing failed";
    SetupProcess process(setup);
    WizardDriver wizard;
    if (!wizard.Attach("Installation : " + app.appName, process.Id())) return "no wizard";
    // A step that failed has said why: the success page cannot come, so nothing waits for it.
    DriveToInstall(wizard, installDir);
    // HasFatalFailure covers the whole current test, so a fatal failure from an earlier step of
    // the same test also stops the run here.
    if (::testing::Test::HasFatalFailure()) return "the wizard could not be driven to \"Installer\"";
    std::string box = WaitForSuccessOrBox(wizard);
    if (!box.empty()) return box;
    FinishOnSuccess(wizard, &process);
    if (::testing::Test::HasFatalFailure()) return "no success page";
    return "";
}

// Waits up to 120 s for the success page, closes it with "Fermer" and expects exit code 0.
void FinishOnSuccess(const WizardDriver& wizard, SetupProcess* process) {
    ASSERT_TRUE(wizard.WaitForPage(kSuccess, 120000));
    EXPECT_EQ("Fermer", wizard.ButtonText(IDC_NEXT));
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(process->WaitForExit());
    EXPECT_EQ(0u, process->ExitCode());
}

// Returns "D path" or "F path" for each logged item in log order; a missing resource or a failed
// parse gives an empty or shorter list. Clear runs after both outcomes.
std::vector<std::string> EmbeddedLogItems(const std::string& uninstaller) {
    std::vector<std::string> items;
    std::string bytes;
    if (!ReadResource(uninstaller, kDataResourceType, kUninstallLogResourceName, &bytes)) return items;
    UninstallLogNames names;
    TList<InstalledItem> list;
    list.Init();
    if (ParseUninstallLog(bytes.data(), bytes.size(), &names, &list))
        for (auto* node = list.First(); node; node = node->next)
            items.push_back((node->value.isFolder ? "D " : "F ") + std::string(node->value.path));
    list.Clear();
    return items;
}

// Records each box as "caption|text" and answers it Yes when it has that button, otherwise OK.
// Stops when the process ends, when no box comes within 120 s, or after 20 boxes.
UninstallRun RunUninstaller(const std::string& uninstaller) {
    UninstallRun run;
    SetupProcess process(uninstaller);
    if (!process.Started()) return run;
    const size_t kMostBoxes = 20;  // a sound run shows two or three
    while (run.boxes.size() < kMostBoxes) {
        HWND box = nullptr;
        // Both checks use zero timeouts, so one poll sees either a new box or the exit.
        WaitUntil([&] {
            box = WaitForProcessDialog(process.Id(), 0);
            return box || process.WaitForExit(0);
        }, 120000);
        if (!box) break;
        run.boxes.push_back(WindowText(box) + "|" + MessageBoxText(box));
        PressDialogButton(box, GetDlgItem(box, IDYES) ? IDYES : IDOK);
        // Waits for the box to close so the next poll does not record it again.
        WaitUntil([&] { return !IsWindow(box); });
    }
    run.ended = process.WaitForExit(60000);
    // The exit code stays 0 when the process has not ended.
    run.exitCode = run.ended ? process.ExitCode() : 0;
    return run;
}

// The two boxes of a sound uninstall, in order: the confirmation, then the success notice.
std::vector<std::string> ExpectedBoxes(const std::string& displayName) {
    const std::string caption = "Désinstallation de " + displayName;
    return {caption + "|Etes-vous certain de vouloir désinstaller totalement " + displayName +
                " et tous ses composants ?",
            caption + "|" + displayName + " a été désinstallé avec succès de votre ordinateur."};
}

// Returns "" when there is no other dialog or the one found has a progress bar; otherwise answers
// the box and returns its caption and text.
std::string AnswerStrayBox(const WizardDriver& wizard) {
    HWND box = wizard.WaitForOtherDialog(0);
    if (!box || GetDlgItem(box, IDC_PROGRESS)) return "";  // none, or the progress dialog (its bar)
    std::string seen = WindowText(box) + "|" + MessageBoxText(box);
    PressDialogButton(box, GetDlgItem(box, IDYES) ? IDYES : IDOK);
    WaitUntil([&] { return !IsWindow(box); });
    return seen;
}

// Returns "" both on the success page and after 120 s with neither, so callers still need
// FinishOnSuccess to tell these apart.
std::string WaitForSuccessOrBox(const WizardDriver& wizard) {
    std::string box;
    WaitUntil([&] { return wizard.PageName() == kSuccess || !(box = AnswerStrayBox(wizard)).empty(); },
              120000);
    return box;
}

namespace {

// Recurses into subfolders. Folders map to "<folder>" and files to their bytes, keyed by full
// path; a file that cannot be read is kept with whatever was read.
void Snapshot(const std::string& root, std::map<std::string, std::string>* tree) {
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((root + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName, path = root + "\\" + name;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            (*tree)[path] = "<folder>";
            Snapshot(path, tree);
        } else {
            ReadWholeFile(path, &(*tree)[path]);
        }
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

}  // namespace

// A missing root gives an empty map. Two snapshots are equal only when they hold the same paths
// and bytes, whatever order the listing returned them in.
std::map<std::string, std::string> FolderContents(const std::string& root) {
    std::map<std::string, std::string> tree;
    Snapshot(root, &tree);
    return tree;
}

// A text shorter than start never matches.
bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// The text must run past start, the extra part being the reason the system gave.
void ExpectFailureWithReason(const WizardDriver& wizard, const std::string& start) {
    std::string text;
    ASSERT_TRUE(wizard.AnswerMessageBox(IDOK, &text, 120000));
    EXPECT_TRUE(StartsWith(text, start)) << text;
    EXPECT_GT(text.size(), start.size()) << "the system's reason";
}

// Waits until no other dialog is open and Next is enabled again, then checks that the wizard is
// back on the summary before quitting with Yes.
void QuitAfterFailure(const WizardDriver& wizard, SetupProcess* process) {
    ASSERT_TRUE(WaitUntil([&] { return !wizard.WaitForOtherDialog(0) && wizard.ButtonEnabled(IDC_NEXT); }));
    EXPECT_EQ(kSummary, wizard.PageName());
    EXPECT_EQ("Installer", wizard.ButtonText(IDC_NEXT));
    ASSERT_NO_FATAL_FAILURE(QuitWithYes(wizard, process));
}
