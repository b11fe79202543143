// Helpers of the end-to-end cases.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include "native_process.h"

const char kQuitQuestion[] =
    "L'installation n'est pas terminée. Si vous abandonnez maintenant, le programme ne sera "
    "pas installé.\nVoulez-vous vraiment quitter l'assistant d'installation ?\n";

static std::string ProjectText(const PackedApp& app) {
    std::string text = "AppName = " + app.appName + "\r\nDisplayName = " + app.displayName +
                       "\r\nBaseFolder = " + app.baseFolder + "\r\nSubFolder = " + app.subFolder +
                       "\r\nGroupName = " + app.groupName +
                       "\r\nClosingString = Fin du journal\r\nFolderEditable = oui\r\n"
                       "NoShortcuts = " + (app.noShortcuts ? "oui" : "non") +
                       "\r\nGroupEditable = oui\r\nShowMenuChoices = oui\r\nSpareOption = non\r\n";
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
    if (!WriteWholeFile(project, ProjectText(app))) return "";
    std::string output;
    int code = RunNativeProgram({NativePath(BuiltProgram("packer")), NativePath(project), NativePath(setup)},
                                &output);
    return code == 0 ? setup : "";
}

void QuitWithYes(const WizardDriver& wizard, SetupProcess* process) {
    ASSERT_TRUE(wizard.Press(IDCANCEL));
    std::string text;
    ASSERT_TRUE(wizard.AnswerMessageBox(IDYES, &text));
    EXPECT_EQ(kQuitQuestion, text);
    EXPECT_TRUE(process->WaitForExit());
    EXPECT_EQ(0u, process->ExitCode());
}

std::string ShellFolder(int csidl) {
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, 0, path);
    return path;
}
