// The whole road as a person takes it: a packed setup installs a small application with
// all three shortcuts; then its uninst.exe, answered Yes, removes all the installation made.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "handles.h"
#include "message_box_watcher.h"
#include "model/wizard_ids.h"
#include "pages/page_directory.h"
#include "uninstall_key.h"
#include "version_resource.h"

namespace {

// The wizard's caption is "Installation : " plus this name, and the uninstall entry is looked up
// by it. Each of the three shortcuts is also named after it, with ".lnk".
const char kAppName[] = "Route_Complete";
// The DisplayName the uninstall entry must carry. It is also what RemoveWithYes is given when the
// uninstaller runs.
const char kDisplayName[] = "Route Complète 1.0";
// The same group name is expected twice: under the all-users Start menu and under the all-users
// Programs folder.
const char kGroup[] = "Groupe Route";

// Each file is written under "source" before packing, then expected back byte for byte at
// Installed(file).
struct AppFile {
    const char* name;
    const char* subFolder;  // below the installation folder
    std::string bytes;
};

// A repeatable pattern, so a wrong or shifted copy shows. With seed 3 the first bytes are 3, 134
// and 9: 2*131+3 = 265, and 265 mod 256 = 9. Since 131 is odd, the pattern reaches 0, so the files
// hold NUL bytes and must be compared as sized strings.
std::string Bytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 256);
    return bytes;
}

// Any COM failure gives "", which then fails the comparison with the expected target. This needs
// COM initialised on the thread, which SetUp does.
std::string ShortcutTarget(const std::string& link) {
    ComPtr<IShellLinkA> shellLink;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                shellLink.OutVoid())))
        return "";
    ComPtr<IPersistFile> file;
    if (FAILED(shellLink->QueryInterface(IID_IPersistFile, file.OutVoid()))) return "";
    std::wstring wide(link.begin(), link.end());
    if (FAILED(file->Load(wide.c_str(), STGM_READ))) return "";
    char target[MAX_PATH] = {};
    // The result of GetPath is not checked, so a failure leaves the zero-filled buffer and the
    // function returns "".
    shellLink->GetPath(target, sizeof target, nullptr, 0);
    return target;
}

class WholeRoad : public ::testing::Test {
protected:
    void SetUp() override {
        // The shortcut checks create shell-link objects through COM, so COM must be initialised
        // here. TearDown pairs this call with CoUninitialize.
        CoInitialize(nullptr);
        // This must match App(): base folder folder.Path() plus the subfolder "Installé". The
        // folder page is expected to propose exactly this path.
        installDir = folder / "Installé";
        // All users' folders: the installation is per machine.
        const std::string menu = ShellFolder(CSIDL_COMMON_STARTMENU);
        const std::string programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
        startMenuGroup = menu + "\\" + kGroup;
        programsGroup = programs + "\\" + kGroup;
        // One shortcut on the common desktop and one in each group folder, for three in all. Every
        // one must point at programme.exe.
        shortcuts = {ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\" + kAppName + ".lnk",
                     startMenuGroup + "\\" + kAppName + ".lnk",
                     programsGroup + "\\" + kAppName + ".lnk"};
    }
    void TearDown() override { CoUninitialize(); }

    // Only file names and subfolders go into the description. The bytes are whatever the test
    // wrote under "source" beforehand.
    PackedApp App() const {
        PackedApp app{kAppName, kDisplayName, folder.Path(), "Installé", kGroup, false, {}};
        for (const AppFile& file : files) app.files.emplace_back(file.name, file.subFolder);
        return app;
    }

    // For example, profond.bin gives installDir\données\niveau 2\profond.bin, and programme.exe,
    // with an empty subfolder, gives installDir\programme.exe.
    std::string Installed(const AppFile& file) const {
        return installDir + (*file.subFolder ? "\\" + std::string(file.subFolder) : "") + "\\" +
               file.name;
    }

    TempFolder folder;
    std::string installDir, startMenuGroup, programsGroup;
    std::vector<std::string> shortcuts;
    // The files cover sizes above 64 KB, accented names and folder names, and a folder two levels
    // deep.
    const std::vector<AppFile> files = {{"programme.exe", "", Bytes(70001, 3)},
                                        {"lisezmoi.txt", "", "Lisez-moi : été.\r\n"},
                                        {"réglages.ini", "données", Bytes(1234, 7)},
                                        {"profond.bin", "données\\niveau 2", Bytes(4096, 11)}};
};

TEST_F(WholeRoad, InstallThenUninstallLeavesNothing) {
    ASSERT_TRUE(CreateDirectoryA((folder / "source").c_str(), nullptr));
    for (const AppFile& file : files)
        ASSERT_TRUE(WriteWholeFile(folder / ("source\\" + std::string(file.name)), file.bytes));
    std::string setup = PackSetup(folder, App());
    ASSERT_FALSE(setup.empty());
    // The publisher's version resource, which the installed-programs entry shows.
    ASSERT_TRUE(PutVersionResource(setup, BuildVersionResource({{"CompanyName", "Éditions Route"},
                                                                {"ProductVersion", "3.1.4"}})));

    {
        SetupProcess process(setup);
        WizardDriver wizard;
        ASSERT_TRUE(wizard.Attach(std::string("Installation : ") + kAppName, process.Id()));
        ASSERT_TRUE(wizard.WaitForPage(kWelcome));
        ASSERT_TRUE(wizard.NextTo(kFolder));
        EXPECT_EQ(installDir, wizard.Text(IDC_FOLDER));
        // On return the wizard shows the last page. Its Next button, now "Fermer", ends the
        // process with exit code 0.
        ASSERT_NO_FATAL_FAILURE(InstallWithAllShortcuts(wizard));
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ("Fermer", wizard.ButtonText(IDC_NEXT));
        ASSERT_TRUE(wizard.Next());
        ASSERT_TRUE(process.WaitForExit());
        EXPECT_EQ(0u, process.ExitCode());
    }

    for (const AppFile& file : files) {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(Installed(file), &bytes)) << Installed(file);
        EXPECT_TRUE(bytes == file.bytes) << Installed(file);
    }
    const std::string uninstaller = installDir + "\\uninst.exe";
    ASSERT_TRUE(FileExists(uninstaller));
    for (const std::string& link : shortcuts)
        EXPECT_EQ(installDir + "\\programme.exe", ShortcutTarget(link)) << link;
    {
        ASSERT_TRUE(UninstallKeyExists(kAppName));
        EXPECT_EQ(kDisplayName, UninstallText(kAppName, "DisplayName"));
        // Quoted by the engine, so that a folder with blanks cannot start another program.
        EXPECT_EQ("\"" + uninstaller + "\"", UninstallText(kAppName, "UninstallString"));
        EXPECT_EQ(installDir + "\\programme.exe", UninstallText(kAppName, "DisplayIcon"));
        EXPECT_EQ("3.1.4", UninstallText(kAppName, "DisplayVersion"));
        EXPECT_EQ("Éditions Route", UninstallText(kAppName, "Publisher"));
        EXPECT_EQ(installDir, UninstallText(kAppName, "InstallLocation"));
        size_t bytes = 0;
        for (const AppFile& file : files) bytes += file.bytes.size();
        // The entry gives the size in kilobytes, rounded up from the total of all file sizes. For
        // example, 1025 bytes gives (1025+1023)/1024 = 2.
        EXPECT_EQ(static_cast<long long>((bytes + 1023) / 1024), UninstallDword(kAppName, "EstimatedSize"));
        // Both flags must be 1, so the installed-programs entry offers only removal.
        EXPECT_EQ(1, UninstallDword(kAppName, "NoModify"));
        EXPECT_EQ(1, UninstallDword(kAppName, "NoRepair"));
    }

    // The uninstaller runs in its own process, started from the path the installation wrote.
    SetupProcess uninstall(uninstaller);
    ASSERT_NO_FATAL_FAILURE(RemoveWithYes(kDisplayName, &uninstall));
    ASSERT_FALSE(HasFatalFailure());

    // uninst.exe and its folder go last, by the batch file that runs after it ended.
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(installDir); }, 60000));
    EXPECT_FALSE(FileExists(uninstaller));
    for (const AppFile& file : files) EXPECT_FALSE(FileExists(Installed(file)));
    for (const std::string& link : shortcuts) EXPECT_FALSE(FileExists(link)) << link;
    EXPECT_FALSE(FolderExists(startMenuGroup));
    EXPECT_FALSE(FolderExists(programsGroup));
    EXPECT_FALSE(UninstallKeyExists(kAppName));
    // The source files sit next to the installation in the same temporary folder, so this shows
    // the removal stayed inside installDir.
    EXPECT_TRUE(FolderExists(folder / "source"));  // nothing outside the installation
}

}  // namespace
