// Faults met by the installed uninst.exe: a file held open by another process, a second
// run, files the user already deleted, and documents the user keeps in the folder.
#include <gtest/gtest.h>

#include <set>

#include "faults_support.h"
#include "handles.h"

namespace {

const char kAppName[] = "Retrait_Difficile";
const char kDisplayName[] = "Retrait Difficile 2.0";

// Every file and folder below `root`, relative to it.
void CollectTree(const std::string& root, const std::string& relative, std::set<std::string>* out) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((root + "\\" + relative + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        out->insert(relative + name);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CollectTree(root, relative + name + "\\", out);
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

std::set<std::string> Tree(const std::string& root) {
    std::set<std::string> entries;
    CollectTree(root, "", &entries);
    return entries;
}

// One application installed through the real wizard for each case.
class InstalledApp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WaitForNoSelfDeleteBatch());
        PackedApp app{kAppName, kDisplayName, target.Path(), "Appli", "", true,
                      {{"appli.exe", ""}, {"lisezmoi.txt", ""}, {"réglages.ini", "données"},
                       {"journal.dat", "données\\archives"}}};
        std::string setup = PackWithFiles(
            folder, app, {PatternBytes(40000, 1), "Lisez-moi\r\n", "[été]\r\n", PatternBytes(9000, 2)});
        ASSERT_FALSE(setup.empty());
        SetupProcess process(setup);
        WizardDriver wizard;
        ASSERT_TRUE(wizard.Attach(std::string("Installation : ") + kAppName, process.Id()));
        ASSERT_NO_FATAL_FAILURE(DriveToInstall(wizard, installDir));
        ASSERT_EQ("", WaitForSuccessOrBox(wizard));
        ASSERT_NO_FATAL_FAILURE(FinishOnSuccess(wizard, &process));
        ASSERT_TRUE(FileExists(uninstaller));
    }
    void TearDown() override {
        WaitForNoSelfDeleteBatch();
        RemoveUninstallKey(kAppName);
    }

    // The removal as a person runs it: the question, the success message, nothing else.
    void ExpectSoundRun(const std::string& exe) {
        UninstallRun run = RunUninstaller(exe);
        EXPECT_EQ(ExpectedBoxes(kDisplayName), run.boxes);
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(0u, run.exitCode);
        EXPECT_FALSE(UninstallKeyExists(kAppName));
    }
    std::string In(const std::string& relative) const { return installDir + "\\" + relative; }

    TempFolder folder, target;
    const std::string installDir = target / "Appli";
    const std::string uninstaller = installDir + "\\uninst.exe";
};

// A file in use cannot go: the removal says which and how many, keeps the key and
// uninst.exe, and a second run once the file is free finishes with the usual success.
TEST_F(InstalledApp, AFileInUseKeepsTheRemovalOpenUntilASecondRunFinishesIt) {
    const std::string held = In("données\\réglages.ini");  // files after it in the log still go
    FileHandle file(CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file.Valid());
    UninstallRun first = RunUninstaller(uninstaller);
    const std::string caption = std::string("Désinstallation de ") + kDisplayName;
    ASSERT_EQ(2u, first.boxes.size());
    EXPECT_EQ(ExpectedBoxes(kDisplayName)[0], first.boxes[0]);
    EXPECT_EQ(caption + "|Le fichier " + held + " n'a pas pu être supprimé.\n"
                  "Fichiers restants : 1.\n\nFermez le programme qui utilise ce fichier, "
                  "puis lancez à nouveau la désinstallation.",
              first.boxes[1]);
    EXPECT_TRUE(first.ended);
    EXPECT_TRUE(UninstallKeyExists(kAppName));
    const std::set<std::string> left = {"données", "données\\réglages.ini", "uninst.exe"};
    EXPECT_TRUE(WaitForNoSelfDeleteBatch());
    EXPECT_EQ(left, Tree(installDir));

    file.Reset();
    ExpectSoundRun(uninstaller);
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(installDir); }, 60000));
}

// The same end state whatever is already gone when uninst.exe runs (a copy of uninst.exe
// in a folder of the user's runs too).
TEST_F(InstalledApp, RunningAgainOrAfterTheUserDeletedTheFilesEndsTheSame) {
    // A copy of the uninstaller with the same log, kept aside for a second run.
    const std::string copy = folder / "copie\\uninst.exe";
    ASSERT_TRUE(CreateDirectoryA((folder / "copie").c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(uninstaller.c_str(), copy.c_str(), TRUE));
    for (const char* name : {"appli.exe", "lisezmoi.txt", "données\\réglages.ini",
                             "données\\archives\\journal.dat"})
        ASSERT_TRUE(DeleteFileA(In(name).c_str())) << name;  // the user was first

    ExpectSoundRun(uninstaller);
    EXPECT_TRUE(WaitUntil([&] { return !FolderExists(installDir); }, 60000));
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());

    ExpectSoundRun(copy);
    EXPECT_FALSE(FolderExists(installDir));
    // The copy goes; its folder, the user's and not the installation's, stays.
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(copy); }, 60000));
    ASSERT_TRUE(WaitForNoSelfDeleteBatch());
    EXPECT_TRUE(FolderContents(folder / "copie").empty());
}

TEST_F(InstalledApp, TheUsersDocumentsAndFoldersSurviveByteForByte) {
    const std::string document = PatternBytes(20000, 9) + "Mon texte à moi";
    const std::vector<std::pair<std::string, std::string>> mine = {
        {In("données\\mon document.txt"), document},
        {In("Mes projets\\plan.txt"), "plan\r\n"},
        {target / "À côté\\note.txt", "note"},
    };
    for (const char* own : {"Mes projets", "données\\Mes photos"})
        ASSERT_TRUE(CreateDirectoryA(In(own).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((target / "À côté").c_str(), nullptr));
    for (const auto& file : mine) ASSERT_TRUE(WriteWholeFile(file.first, file.second));

    ExpectSoundRun(uninstaller);
    EXPECT_TRUE(WaitUntil([&] { return !FileExists(uninstaller); }, 60000));
    for (const auto& file : mine) {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(file.first, &bytes) && bytes == file.second) << file.first;
    }
    // Installed files and the logged folders left empty go; the user's own folders stay,
    // an empty one too.
    const std::set<std::string> left = {"données", "données\\Mes photos", "données\\mon document.txt",
                                        "Mes projets", "Mes projets\\plan.txt"};
    EXPECT_EQ(left, Tree(installDir));
}

}  // namespace
