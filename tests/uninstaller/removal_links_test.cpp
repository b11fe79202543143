// The removal as a user who can change the installation folder would try to turn it: links
// put in the place of logged items (under Wine a Unix symbolic link stands for the junction
// any Windows user can make), the folder swapped for a link while the final box is up, a
// folder of the user's inside a logged one. Victims lie in the Windows folder, as protected
// folders do, and stay byte for byte as they were.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "installation.h"
#include "message_box_watcher.h"
#include "native_process.h"

namespace {

const DWORD kLongWait = 60000;  // Wine under load: generous, and only reached on failure

std::string SuccessFor(const std::string& displayName) {
    return displayName + " a été désinstallé avec succès de votre ordinateur.";
}

std::string DoneExceptFor(const std::string& displayName, const std::string& first, unsigned count) {
    return displayName + " a été désinstallé de votre ordinateur, à l'exception de ce qui suit.\n\n"
           "L'élément " + first + " a été laissé en place : un lien (jonction ou lien symbolique) se trouve "
           "à sa place ou sur son chemin.\n"
           "Eléments laissés en place : " + std::to_string(count) +
           ".\n\nVérifiez ce que ces éléments désignent avant de les supprimer vous-même.";
}

// Every file below `folder` (relative path to bytes) and every folder (relative path to "/").
void Collect(const std::string& folder, const std::string& relative, std::map<std::string, std::string>* found) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name, key = relative + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            (*found)[key] = "/";
            Collect(path, key + "\\", found);
        } else {
            ReadWholeFile(path, &(*found)[key]);
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> found;
    Collect(folder, "", &found);
    return found;
}

std::string WindowsFolder() {
    char windows[MAX_PATH];
    UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    return length && length < sizeof windows ? windows : "C:\\windows";
}

// A folder standing for a protected one, in the Windows folder, made for the case and
// removed after it.
struct VictimFolder {
    explicit VictimFolder(const std::string& name) : path(WindowsFolder() + "\\" + name) {
        DeleteTree(path);
        CreateDirectoryA(path.c_str(), nullptr);
        MakeEntries(path, {"sous\\"});
        WriteWholeFile(path + "\\guide.txt", "guide de la victime");
        WriteWholeFile(path + "\\uninst.exe", "pas un programme");
        WriteWholeFile(path + "\\sous\\note.txt", "note de la victime");
        before = Snapshot(path);
    }
    ~VictimFolder() { DeleteTree(path); }
    VictimFolder(const VictimFolder&) = delete;
    VictimFolder& operator=(const VictimFolder&) = delete;

    std::string path;
    std::map<std::string, std::string> before;
};

// The link itself goes, never what it points at.
void RemoveUnixLink(const std::string& link) {
    const std::string native = NativePath(link);
    std::string output;
    if (!native.empty()) RunNativeProgram({"rm", "-f", native}, &output);
}

class RemovalThroughLinks : public ::testing::Test {
protected:
    void SetUp() override {
        WaitForNoSelfDeleteBatch(kLongWait);  // each case sees only its own removal
        CreateDirectoryA(installDir.c_str(), nullptr);
    }
    void TearDown() override {
        for (const std::string& link : links) RemoveUnixLink(link);
        RemoveUninstallKey(appName);
    }

    std::string In(const std::string& relative) const { return installDir + "\\" + relative; }
    std::string Caption() const { return "Désinstallation de " + display; }
    bool Link(const std::string& target, const std::string& link) {
        links.push_back(link);
        return MakeUnixLink(target, link);
    }

    // Places uninst.exe with the log and the key, runs it, answers Yes and returns the final
    // box, still on screen, with its text (null when none came).
    HWND RunToFinalBox(const std::vector<LogRow>& rows, std::string* text) {
        if (!PlaceUninstaller(exe, ComposeLog(appName, display, rows)) ||
            !CreateUninstallKey(appName, display, exe))
            return nullptr;
        // Started from another folder: a process's current folder cannot be moved.
        run.reset(new ChildProcess(exe, "", root.Path()));
        std::string question;
        if (!AnswerMessageBox(Caption(), run->Id(), IDYES, &question)) return nullptr;
        HWND box = WaitForDialog(Caption(), kLongWait, run->Id());
        if (box) *text = MessageBoxText(box);
        return box;
    }

    // Closes the final box and waits for the uninstaller and for its own removal to end.
    void CloseAndWaitForTheEnd(HWND box) {
        PressDialogButton(box, IDOK);
        ASSERT_TRUE(run->WaitForExit(kLongWait));
        EXPECT_TRUE(WaitForNoSelfDeleteBatch(kLongWait));
    }

    TempFolder root;
    std::string installDir = root / "Mon Appli";
    std::string exe = installDir + "\\uninst.exe";
    std::string appName = UniqueAppName("links");
    std::string display = "Lien Démo 1.0";
    std::unique_ptr<ChildProcess> run;
    std::vector<std::string> links;
};

// A logged sub-folder replaced by a link to a protected folder, a link in a logged file's
// place: each item is left alone and named, the rest of the removal goes on, and the final
// box does not speak of success.
TEST_F(RemovalThroughLinks, ItemsReachedThroughALinkAreLeftAndNamed) {
    VictimFolder victim("VictimeLiens");
    struct Case {
        const char* name;
        std::vector<LogRow> rows;
        std::string link, target;  // put in place before the run
        std::string first;         // named in the box
        unsigned aside;
    } cases[] = {
        {"a sub-folder replaced by a link",
         {{installDir, 1}, {In("data"), 1}, {In("data\\sous"), 1}, {In("app.exe"), 0},
          {In("data\\guide.txt"), 0}, {In("data\\sous\\note.txt"), 0}},
         In("data"), victim.path, In("data\\guide.txt"), 4},
        {"a link in a logged file's place",
         {{installDir, 1}, {In("app.exe"), 0}, {In("guide.txt"), 0}},
         In("guide.txt"), victim.path + "\\guide.txt", In("guide.txt"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeEntries(installDir, {"app.exe"});
        if (!c.link.empty()) {
            ASSERT_TRUE(Link(c.target, c.link));
        }
        std::string text;
        HWND box = RunToFinalBox(c.rows, &text);
        ASSERT_TRUE(box);
        EXPECT_EQ(DoneExceptFor(display, c.first, c.aside), text);
        ASSERT_NO_FATAL_FAILURE(CloseAndWaitForTheEnd(box));
        EXPECT_EQ(victim.before, Snapshot(victim.path));
        EXPECT_FALSE(FileExists(In("app.exe")));
        EXPECT_FALSE(FileExists(exe));
        EXPECT_FALSE(UninstallKeyExists(appName));
        if (!c.link.empty()) RemoveUnixLink(c.link);
        CreateDirectoryA(installDir.c_str(), nullptr);
    }
}

// The installation folder moved aside and a link to a protected folder put in its place,
// while the final box is up, or while the uninstaller's copy waits for a file the user holds
// open: nothing in the protected folder is deleted, its uninst.exe included.
TEST_F(RemovalThroughLinks, AFolderSwappedForALinkAtTheEndLeavesTheVictim) {
    VictimFolder victim("VictimeEchange");
    const std::string aside = root / "Mon Appli deplace";
    for (bool heldUntilSwapped : {false, true}) {
        SCOPED_TRACE(heldUntilSwapped ? "swapped while the copy waits" : "swapped while the box is up");
        MakeEntries(installDir, {"app.exe"});
        std::string text;
        HWND box = RunToFinalBox({{installDir, 1}, {In("app.exe"), 0}}, &text);
        ASSERT_TRUE(box);
        EXPECT_EQ(SuccessFor(display), text);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (heldUntilSwapped) {
            held = CreateFileA(exe.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, held);
            PressDialogButton(box, IDOK);
            ASSERT_TRUE(run->WaitForExit(kLongWait));
            EXPECT_TRUE(WaitUntil([] { return !SelfDeleteBatches().empty(); }, kLongWait));
        }
        ASSERT_TRUE(MoveFileA(installDir.c_str(), aside.c_str()));
        ASSERT_TRUE(Link(victim.path, installDir));
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        if (!heldUntilSwapped) {
            PressDialogButton(box, IDOK);
        }
        ASSERT_TRUE(run->WaitForExit(kLongWait));
        EXPECT_TRUE(WaitForNoSelfDeleteBatch(kLongWait));
        EXPECT_EQ(victim.before, Snapshot(victim.path));
        // The real uninstaller, no longer at its own path, stays where the user put it.
        EXPECT_TRUE(FileExists(aside + "\\uninst.exe"));
        RemoveUnixLink(installDir);
        DeleteTree(aside);
        CreateDirectoryA(installDir.c_str(), nullptr);
    }
}

// Only logged folders go, innermost first: an empty folder the user made inside a logged
// one stays, and so does every folder around it; a logged empty folder goes.
TEST_F(RemovalThroughLinks, AFolderTheUserMadeInsideStaysWithItsParents) {
    MakeEntries(installDir, {"data\\", "data\\Mon dossier\\", "data\\vide\\", "data\\a.txt", "app.exe"});
    std::string text;
    HWND box = RunToFinalBox({{installDir, 1}, {In("data"), 1}, {In("data\\vide"), 1}, {In("app.exe"), 0},
                              {In("data\\a.txt"), 0}},
                             &text);
    ASSERT_TRUE(box);
    EXPECT_EQ(SuccessFor(display), text);
    ASSERT_NO_FATAL_FAILURE(CloseAndWaitForTheEnd(box));
    EXPECT_TRUE(FolderExists(In("data\\Mon dossier")));
    EXPECT_FALSE(FolderExists(In("data\\vide")));
    EXPECT_FALSE(FileExists(In("data\\a.txt")));
    EXPECT_FALSE(FileExists(exe));
    EXPECT_TRUE(FolderExists(installDir));
}

}  // namespace
