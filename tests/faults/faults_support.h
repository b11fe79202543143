// What the fault cases share: small Linux filesystems mapped as drives of the prefix, a
// packed application installed through the wizard, and uninst.exe run and answered.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "self_delete_batches.h"
#include "uninstall_key.h"

// A drive of the Wine prefix backed by a filesystem mounted for one test by
// scratch_mount.sh: a tmpfs of a given size, or a read-only view of a folder. Unmounted
// when the object goes (and by the faults.unmount step after the run, whatever happened).
class ScratchDrive {
public:
    static ScratchDrive* SmallDisk(char letter, const char* size);
    static ScratchDrive* ReadOnlyView(char letter, const std::string& windowsFolder);
    ~ScratchDrive();
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    bool Mounted() const { return mounted; }
    const std::string& Refusal() const { return refusal; }  // why mounting failed
    std::string Root() const { return std::string(1, letter) + ":"; }

private:
    ScratchDrive(char letter, const std::string& kind, const std::string& what);
    bool RunScript(const std::string& arguments, std::string* reply) const;

    char letter;
    bool mounted = false;
    std::string refusal;
};

std::string PatternBytes(size_t size, unsigned seed);

// The journals of `appName`'s runs in the setup programs' journal folder, found by what
// they hold (their Application record), not by how the setup program names them; one that
// a live run holds open cannot be read and is not found. `committed`: those whose run
// succeeded.
struct FoundJournals {
    std::vector<std::string> paths;
    int committed = 0;
};
FoundJournals JournalsOf(const std::string& appName);

// `start` filled up with `fill` to exactly `length` characters (cut when longer).
std::string Long(const std::string& start, size_t length, char fill);

// A folder below `base` of exactly `length` characters, in components Linux accepts.
std::string FolderOfLength(const std::string& base, size_t length);

// Packs `app` after writing each named file's bytes into folder\source.
std::string PackWithFiles(const TempFolder& folder, const PackedApp& app,
                          const std::vector<std::string>& contents);

// Welcome to summary with the installation folder shown as `installDir` (typed when the
// page shows another), then "Installer". NoShortcuts setups only (four pages).
void DriveToInstall(const WizardDriver& wizard, const std::string& installDir);

// The same with every shortcut chosen: both Start-menu boxes and the desktop's.
void DriveToInstallWithEveryShortcut(const WizardDriver& wizard, const std::string& installDir);
// Packs `app` with `contents` into `folder` and installs it into `installDir` through the
// wizard (NoShortcuts setups only); empty when it succeeded, else what went wrong (the
// box that came instead of the success page).
std::string InstallThroughWizard(const TempFolder& folder, const PackedApp& app,
                                 const std::vector<std::string>& contents,
                                 const std::string& installDir);

// From "Installer" pressed: waits for the success page and closes the wizard.
void FinishOnSuccess(const WizardDriver& wizard, SetupProcess* process);

// The items of the log embedded in an installed uninst.exe, "F path" or "D path" each.
std::vector<std::string> EmbeddedLogItems(const std::string& uninstaller);

// Every dialog a run of uninst.exe showed, as "caption|text", answered Yes or OK as a
// person who wants the removal would; and how the process ended.
struct UninstallRun {
    std::vector<std::string> boxes;
    bool ended = false;
    DWORD exitCode = 0;
};
UninstallRun RunUninstaller(const std::string& uninstaller);
// The two boxes of a sound run: the question and the success message.
std::vector<std::string> ExpectedBoxes(const std::string& displayName);

// A message box of the wizard's process other than the progress dialog, answered OK (or
// Yes) here so that nothing is left hanging: "caption|text", empty when there is none.
std::string AnswerStrayBox(const WizardDriver& wizard);

// Waits for the success page; any box that comes instead is answered and returned.
std::string WaitForSuccessOrBox(const WizardDriver& wizard);

// Every folder and file below `root` by its path, with the bytes of each file ("<folder>"
// for folders): equal before and after a run when the run left nothing behind.
std::map<std::string, std::string> FolderContents(const std::string& root);

bool StartsWith(const std::string& text, const std::string& start);

// The one failure box the installation shows, answered OK: its text starts with `start`
// (what failed and where, then a blank line) and the system's reason follows.
void ExpectFailureWithReason(const WizardDriver& wizard, const std::string& start);

// From the summary page after a failure: Annuler, Yes, and the process's end.
void QuitAfterFailure(const WizardDriver& wizard, SetupProcess* process);
