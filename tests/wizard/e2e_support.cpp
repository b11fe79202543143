// Helpers of the end-to-end cases.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include "message_box_watcher.h"
#include "native_process.h"
#include "pages/page_start_menu.h"

// The exact question the wizard shows on Cancel, trailing newline included; QuitWithYes compares
// it byte for byte, so any change to the wizard's wording must be copied here.
const char kQuitQuestion[] =
    "L'installation n'est pas terminée. Si vous abandonnez maintenant, le programme ne sera "
    "pas installé.\nVoulez-vous vraiment quitter l'assistant d'installation ?\n";

// Builds the packer's project file with CRLF line ends. FolderEditable is the inverse of
// folderFixed, and several options are fixed. Each file becomes one line: {"a.txt", "doc"} gives
// "File = source\a.txt | doc", and {"a.txt", ""} gives "File = source\a.txt".
static std::string ProjectText(const PackedApp& app) {
    std::string text = "AppName = " + app.appName + "\r\nDisplayName = " + app.displayName +
                       "\r\nBaseFolder = " + app.baseFolder + "\r\nSubFolder = " + app.subFolder +
                       "\r\nGroupName = " + app.groupName +
                       "\r\nClosingString = Fin du journal\r\nFolderEditable = " +
                       (app.folderFixed ? "non" : "oui") + "\r\nNoShortcuts = " + (app.noShortcuts ? "oui" : "non") +
                       "\r\nGroupEditable = oui\r\nShowMenuChoices = oui\r\nSpareOption = non\r\n";
    if (!app.version.empty()) text += "Version = " + app.version + "\r\n";
    for (const auto& file : app.files) {
        text += "File = source\\" + file.first;
        if (!file.second.empty()) text += " | " + file.second;
        text += "\r\n";
    }
    return text;
}

// The native packer (bin/packer), as a publisher on Linux runs it.
std::string PackSetup(const TempFolder& folder, const PackedApp& app) {
    std::string project = folder / "projet.txt", setup = folder / "setup.exe";
    // A project that cannot be written returns the empty path without running the packer.
    if (!WriteWholeFile(project, ProjectText(app))) return "";
    std::string output;
    // Only an exit code of 0 counts as success; the packer's output is captured but not inspected.
    int code = RunNativeProgram({NativePath(BuiltProgram("packer")), NativePath(project), NativePath(setup)},
                                &output);
    return code == 0 ? setup : "";
}

// ASSERT failures return from this helper early, so later steps are skipped once the Cancel press
// or the message box fails.
void QuitWithYes(const WizardDriver& wizard, SetupProcess* process) {
    ASSERT_TRUE(wizard.Press(IDCANCEL));
    std::string text;
    ASSERT_TRUE(wizard.AnswerMessageBox(IDYES, &text));
    EXPECT_EQ(kQuitQuestion, text);
    EXPECT_TRUE(process->WaitForExit());
    EXPECT_EQ(0u, process->ExitCode());
}

void InstallWithAllShortcuts(const WizardDriver& wizard) {
    ASSERT_TRUE(wizard.NextTo(kStartMenu));
    // One click on the start menu box is enough because the programs box is already checked by
    // default; the wait covers the click taking effect later.
    wizard.Click(IDC_START_MENU);  // all three shortcuts
    ASSERT_TRUE(WaitUntil([&] { return wizard.Checked(IDC_START_MENU) && wizard.Checked(IDC_PROGRAMS); }));
    ASSERT_TRUE(wizard.NextTo(kTasks));
    ASSERT_TRUE(wizard.NextTo(kSummary));
    ASSERT_TRUE(wizard.Next());  // "Installer"
    // Allows up to 120 seconds, since the installation copies files before the success page
    // appears.
    ASSERT_TRUE(wizard.WaitForPage(kSuccess, 120000));
}

void RemoveWithYes(const std::string& displayName, SetupProcess* uninstall) {
    const std::string caption = "Désinstallation de " + displayName;
    // The question and the final message share one caption. Waiting for the question to close
    // first keeps the second WaitForDialog from finding the question again.
    HWND question = WaitForDialog(caption, 60000, uninstall->Id());
    ASSERT_NE(nullptr, question);
    PressDialogButton(question, IDYES);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(question); }));
    HWND done = WaitForDialog(caption, 60000, uninstall->Id());
    ASSERT_NE(nullptr, done);
    EXPECT_EQ(displayName + " a été désinstallé avec succès de votre ordinateur.",
              MessageBoxText(done));
    PressDialogButton(done, IDOK);
    ASSERT_TRUE(uninstall->WaitForExit());
}

std::string ShellFolder(int csidl) {
    // The buffer starts zeroed, so if SHGetFolderPathA writes nothing the result is the empty
    // string.
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, 0, path);
    return path;
}
