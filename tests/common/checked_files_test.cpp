// The checked file operations on real files: an act is made only on the thing recorded,
// never on another file that took its name, a changed one or one held open.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "checked_files.h"
#include "nt_files.h"
#include "native_process.h"
#include "temp_folder.h"

namespace {

FileIdentity Identify(const std::string& path) {
    FileIdentity identity = {};
    EXPECT_TRUE(IdentityAt(path.c_str(), &identity)) << path;
    return identity;
}

// A folder standing for a protected one, holding guide.txt, and an installation's folder.
bool MakeVictimAndApp(const std::string& victim, const std::string& app) {
    return CreateDirectoryA(victim.c_str(), nullptr) && CreateDirectoryA(app.c_str(), nullptr) &&
           WriteWholeFile(victim + "\\guide.txt", "à la victime");
}

// What happens to the file between its identity being taken and the act.
struct Change {
    const char* name;
    std::function<void(const std::string& path)> apply;
    CheckedOutcome outcome;
    bool stays;  // the file at the path is still there afterwards
};

const Change kChanges[] = {
    {"nothing", [](const std::string&) {}, CheckedDone, false},
    {"appended", [](const std::string& path) { WriteWholeFile(path, "le texte et plus encore"); }, CheckedChanged,
     true},
    {"replaced by another file",
     [](const std::string& path) {
         DeleteFileA(path.c_str());
         WriteWholeFile(path, "autre");
     },
     CheckedChanged, true},
    {"deleted", [](const std::string& path) { DeleteFileA(path.c_str()); }, CheckedAbsent, false},
    {"made read-only", [](const std::string& path) { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY); },
     CheckedDone, false},
};

}  // namespace

TEST(CheckedFiles, DeleteOnlyWhatIsStillTheRecordedFile) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        TempFolder folder;
        const std::string path = folder / "f.dat";
        ASSERT_TRUE(WriteWholeFile(path, "le texte"));
        const FileIdentity made = Identify(path);
        change.apply(path);
        EXPECT_EQ(change.outcome, DeleteIfUnchanged(path.c_str(), made));
        EXPECT_EQ(change.stays, FileExists(path));
    }
}

TEST(CheckedFiles, RenameOnlyWhatIsStillTheRecordedFileAndNeverOverAnother) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        TempFolder folder;
        const std::string path = folder / "~k1-1.tmp";
        const std::string back = folder / "lisez-moi.txt";
        ASSERT_TRUE(WriteWholeFile(path, "le texte"));
        const FileIdentity kept = Identify(path);
        change.apply(path);
        EXPECT_EQ(change.outcome, RenameIfUnchanged(path.c_str(), kept, back.c_str()));
        EXPECT_EQ(change.outcome == CheckedDone, FileExists(back));
    }
    TempFolder folder;
    const std::string path = folder / "~k1-1.tmp";
    const std::string back = folder / "lisez-moi.txt";
    ASSERT_TRUE(WriteWholeFile(path, "gardé"));
    ASSERT_TRUE(WriteWholeFile(back, "nouveau"));
    EXPECT_EQ(CheckedChanged, RenameIfUnchanged(path.c_str(), Identify(path), back.c_str()));
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(back, &bytes));
    EXPECT_EQ("nouveau", bytes);
    EXPECT_TRUE(FileExists(path));
}

// Held open by another program that shares neither writing nor deleting: the act fails
// and the file stays whole.
TEST(CheckedFiles, AFileHeldOpenIsNotTouched) {
    TempFolder folder;
    const std::string path = folder / "ouvert.dat";
    ASSERT_TRUE(WriteWholeFile(path, "le texte"));
    const FileIdentity made = Identify(path);
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(CheckedFailed, DeleteIfUnchanged(path.c_str(), made));
    EXPECT_EQ(CheckedFailed, RenameIfUnchanged(path.c_str(), made, (folder / "autre.dat").c_str()));
    CloseHandle(held);
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(CheckedDone, DeleteIfUnchanged(path.c_str(), made));
}

TEST(CheckedFiles, IdentityTellsFilesApart) {
    TempFolder folder;
    ASSERT_TRUE(WriteWholeFile(folder / "a", "meme"));
    ASSERT_TRUE(WriteWholeFile(folder / "b", "meme"));
    const FileIdentity a = Identify(folder / "a");
    EXPECT_TRUE(SameIdentity(a, Identify(folder / "a")));
    EXPECT_FALSE(SameIdentity(a, Identify(folder / "b")));
    EXPECT_EQ(4u, a.size);
    FileIdentity none;
    EXPECT_FALSE(IdentityAt((folder / "absent").c_str(), &none));
}

// The identity read without the volume's look-up, through a reader that takes the volume
// once a folder, or from the record of the file new, is the full one (the journal's records
// are compared with full reads); a new file's is its volume and index.
TEST(CheckedFiles, TheIdentityReadOnceAFolderIsTheFullOne) {
    TempFolder folder;
    ASSERT_TRUE(CreateDirectoryA((folder / "a").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((folder / "b").c_str(), nullptr));
    const char* const kOrder[] = {"a\\1", "a\\2", "b\\1", "a\\3", "b\\2", "b\\2"};
    IdentityReader reader;
    int size = 0;
    for (const char* name : kOrder) {
        SCOPED_TRACE(name);
        const std::string path = folder / name;
        HANDLE made = CreateNewWithoutFollowing(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES);
        if (made == INVALID_HANDLE_VALUE)  // the same name again: opened as it is
            made = OpenWithoutFollowing(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES);
        ASSERT_NE(INVALID_HANDLE_VALUE, made);
        FileHandle file(made);
        FileIdentity fresh = {};
        ASSERT_TRUE(reader.ReadNew(file.Get(), path.c_str(), &fresh));
        const std::string bytes(static_cast<size_t>(++size) * 1000, 'x');
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        ASSERT_TRUE(SettleLastWrite(file.Get()));
        FileIdentity full = {}, fromReader = {}, onVolume = {};
        ASSERT_TRUE(ReadIdentity(file.Get(), &full));
        ASSERT_TRUE(reader.Read(file.Get(), path.c_str(), &fromReader));
        ASSERT_TRUE(ReadIdentityOnVolume(file.Get(), full.volume, &onVolume));
        FileIdentity afterMaking = {};
        ASSERT_TRUE(ReadWrittenIdentity(file.Get(), fresh, &afterMaking));
        EXPECT_TRUE(SameIdentity(full, fromReader));
        EXPECT_TRUE(SameIdentity(full, onVolume));
        EXPECT_TRUE(SameIdentity(full, afterMaking));
        EXPECT_EQ(bytes.size(), fromReader.size);
        EXPECT_EQ(full.volume, fresh.volume);
        EXPECT_EQ(full.index, fresh.index);
        EXPECT_EQ(0u, fresh.size + fresh.lastWrite);
    }
}

// The copy's files made inside their held folder are those CreateFile makes at their paths:
// the same name (a trailing dot dropped, as CreateFile drops it), never over a file there;
// the folder is let go at the copy's end.
TEST(CheckedFiles, NewFilesAreMadeInTheirHeldFolderAsAtTheirPath) {
    TempFolder folder;
    const std::string sub = folder / "Sous dossier";
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(sub + "\\déjà là.txt", "à l'utilisateur"));
    struct Case {
        const char* name;
        const char* made;  // the name found in the folder afterwards; null: none made
        DWORD error;
    };
    const Case cases[] = {
        {"programme.exe", "programme.exe", 0},
        {"Été à Noël.txt", "Été à Noël.txt", 0},
        {"déjà là.txt", nullptr, ERROR_FILE_EXISTS},
        {"DÉJÀ LÀ.TXT", nullptr, ERROR_FILE_EXISTS},
        {"point final.txt.", "point final.txt", 0},
    };
    NewFileMaker maker;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = sub + "\\" + c.name;
        FileHandle file(maker.Create(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES));
        const DWORD error = GetLastError();
        if (!c.made) {
            EXPECT_FALSE(file.Valid());
            EXPECT_EQ(c.error, error);
            continue;
        }
        ASSERT_TRUE(file.Valid()) << error;
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file.Get(), "abc", 3, &written, nullptr));
        EXPECT_TRUE(ReachedByItsOwnPath(file.Get(), (sub + "\\" + c.made).c_str()));
        file.Reset();
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(sub + "\\" + c.made, &bytes));
        EXPECT_EQ("abc", bytes);
    }
    std::string mine;
    EXPECT_TRUE(ReadWholeFile(sub + "\\déjà là.txt", &mine));
    EXPECT_EQ("à l'utilisateur", mine);
    // Windows refuses the folder's renaming while it is held (delete access not shared); Wine
    // does not check a folder's sharing. Once let go it is the user's to move again.
    maker.Release();
    EXPECT_TRUE(MoveFileA(sub.c_str(), (sub + " déplacé").c_str())) << GetLastError();
}

// Only a name the system takes as written is made inside the held folder; any other is
// left to CreateFile and its path, which reads it as Windows does.
TEST(CheckedFiles, OnlyPlainNamesAreMadeInsideTheFolder) {
    const struct {
        const char* name;
        bool plain;
    } kNames[] = {
        {"programme.exe", true}, {"Été à Noël.txt", true}, {"CONSOLE.txt", true}, {"COM10.txt", true},
        {".profil", true},       {"a b", true},            {"point.", false},     {"espace ", false},
        {"", false},             {"CON", false},           {"nul.txt", false},    {"Aux .txt", false},
        {"com1", false},         {"LPT9.log", false},      {"CONOUT$", false},    {"a?b", false},
        {"a*", false},           {"a:b", false},           {"a/b", false},        {"a\\b", false},
        {"a|b", false},          {"a\"b", false},          {"tab\t", false},
    };
    for (const auto& c : kNames) EXPECT_EQ(c.plain, IsPlainName(c.name)) << "\"" << c.name << "\"";
}

// A folder that is a link when the copy first comes to it is never held, and nothing is
// made through it, not even for a moment.
TEST(CheckedFiles, NoNewFileIsMadeInAFolderReachedThroughALink) {
    TempFolder folder;
    const std::string victim = folder / "Victime", app = folder / "App";
    ASSERT_TRUE(MakeVictimAndApp(victim, app));
    ASSERT_TRUE(MakeUnixLink(victim, app + "\\Documentation"));
    NewFileMaker maker;
    FileHandle file(maker.Create((app + "\\Documentation\\nouveau.txt").c_str(), GENERIC_WRITE));
    EXPECT_FALSE(file.Valid());
    EXPECT_EQ(kReachedThroughLink, GetLastError());
    EXPECT_FALSE(FileExists(victim + "\\nouveau.txt"));
}

TEST(CheckedFiles, AttributesReadByHandleAreTheFileSystemsOwn) {
    TempFolder folder;
    const std::string file = folder / "f.txt";
    ASSERT_TRUE(WriteWholeFile(file, "texte"));
    const DWORD kCases[] = {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN,
                            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE};
    for (DWORD attributes : kCases) {
        ASSERT_TRUE(SetFileAttributesA(file.c_str(), attributes));
        FileHandle opened(OpenWithoutFollowing(file.c_str(), FILE_READ_ATTRIBUTES));
        DWORD read = 0;
        ASSERT_TRUE(opened.Valid() && ReadAttributes(opened.Get(), &read));
        EXPECT_EQ(GetFileAttributesA(file.c_str()), read) << attributes;
        EXPECT_FALSE(IsLinkHandle(opened.Get()));
    }
    FileHandle opened(OpenWithoutFollowing(folder.Path().c_str(), FILE_READ_ATTRIBUTES));
    DWORD read = 0;
    ASSERT_TRUE(opened.Valid() && ReadAttributes(opened.Get(), &read));
    EXPECT_EQ(GetFileAttributesA(folder.Path().c_str()), read);
    EXPECT_TRUE(read & FILE_ATTRIBUTE_DIRECTORY);
}

// Under Wine a Unix symbolic link stands for the junction a user can put in a folder of
// theirs: a program follows it, and the handle's final path is the link's target.
TEST(CheckedFiles, NothingIsReachedThroughALinkOnTheWay) {
    TempFolder folder;
    const std::string victim = folder / "Victime", app = folder / "App";
    ASSERT_TRUE(MakeVictimAndApp(victim, app));
    ASSERT_TRUE(MakeUnixLink(victim, app + "\\Documentation"));
    const std::string throughLink = app + "\\Documentation\\guide.txt";
    const FileIdentity victims = Identify(victim + "\\guide.txt");

    FileHandle opened(OpenWithoutFollowing(throughLink.c_str(), DELETE | FILE_READ_ATTRIBUTES));
    EXPECT_FALSE(opened.Valid());
    EXPECT_EQ(kReachedThroughLink, GetLastError());
    EXPECT_EQ(CheckedChanged, DeleteIfUnchanged(throughLink.c_str(), victims));
    EXPECT_EQ(CheckedChanged, RenameIfUnchanged(throughLink.c_str(), victims, (victim + "\\pris.txt").c_str()));
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(victim + "\\guide.txt", &bytes));
    EXPECT_EQ("à la victime", bytes);
    EXPECT_FALSE(FileExists(victim + "\\pris.txt"));

    // The link itself is opened, not followed, and is never taken for a folder of ours.
    // (Windows opens the link and marks it a reparse point; Wine follows it to its target,
    // which the final path then refuses.)
    FileHandle link(OpenWithoutFollowing((app + "\\Documentation").c_str(), FILE_READ_ATTRIBUTES));
    const DWORD error = GetLastError();
    EXPECT_TRUE(link.Valid() ? IsLinkHandle(link.Get()) : error == kReachedThroughLink) << error;
}

TEST(CheckedFiles, TheSamePathWrittenOtherwiseStillReachesItsFile) {
    TempFolder folder;
    const std::string sub = folder / "Sous dossier long";
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    const std::string path = sub + "\\fichier.txt";
    ASSERT_TRUE(WriteWholeFile(path, "x"));
    char shortForm[MAX_PATH] = "";
    const bool hasShort = GetShortPathNameA(path.c_str(), shortForm, sizeof shortForm) > 0;
    const std::string forms[] = {path, sub + "\\.\\fichier.txt", sub + "\\..\\Sous dossier long\\FICHIER.TXT",
                                 hasShort ? std::string(shortForm) : path};
    FolderForms remembered;  // one for all the forms, as a removal's
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        FileHandle file(OpenWithoutFollowing(form.c_str(), FILE_READ_ATTRIBUTES));
        EXPECT_TRUE(file.Valid()) << GetLastError();
        FileHandle again(OpenWithoutFollowing(form.c_str(), FILE_READ_ATTRIBUTES, &remembered));
        EXPECT_TRUE(again.Valid()) << GetLastError();
    }
}

// A folder's remembered long form never lets a file through a link put in the folder's
// place since: the copy and the removal check each file against the folder as it was.
TEST(CheckedFiles, ARememberedFolderReplacedByALinkIsRefused) {
    TempFolder folder;
    const std::string victim = folder / "Victime", app = folder / "App";
    ASSERT_TRUE(MakeVictimAndApp(victim, app));
    const std::string docs = app + "\\Documentation";
    ASSERT_TRUE(CreateDirectoryA(docs.c_str(), nullptr));
    FolderForms forms;
    FileHandle first(CreateNewWithoutFollowing((docs + "\\un.txt").c_str(), GENERIC_WRITE, &forms));
    ASSERT_TRUE(first.Valid()) << GetLastError();
    ASSERT_TRUE(DeleteByHandle(first.Get()));
    first.Reset();
    ASSERT_TRUE(RemoveDirectoryA(docs.c_str()));
    ASSERT_TRUE(MakeUnixLink(victim, docs));

    FileHandle made(CreateNewWithoutFollowing((docs + "\\deux.txt").c_str(), GENERIC_WRITE, &forms));
    EXPECT_FALSE(made.Valid());
    EXPECT_EQ(kReachedThroughLink, GetLastError());
    EXPECT_FALSE(FileExists(victim + "\\deux.txt"));
    EXPECT_EQ(CheckedChanged, DeleteLoggedItem((docs + "\\guide.txt").c_str(), false, &forms));
    EXPECT_TRUE(FileExists(victim + "\\guide.txt"));
}

// A removal's delete of a logged item: the item itself, never a link in its place, never
// through one; a folder only empty; the other kind in its place is the user's.
TEST(CheckedFiles, ALoggedItemGoesOnlyWhenItIsWhatTheLogSays) {
    TempFolder folder;
    const std::string victim = folder / "Victime", app = folder / "App";
    ASSERT_TRUE(MakeVictimAndApp(victim, app));
    for (const char* sub : {"\\vide", "\\plein", "\\dossier"})
        ASSERT_TRUE(CreateDirectoryA((app + sub).c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(app + "\\plein\\f.txt", "f"));
    ASSERT_TRUE(WriteWholeFile(app + "\\lecture.txt", "r"));
    ASSERT_TRUE(SetFileAttributesA((app + "\\lecture.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(WriteWholeFile(app + "\\fichier", "x"));
    ASSERT_TRUE(MakeUnixLink(victim, app + "\\Documentation"));
    ASSERT_TRUE(MakeUnixLink(victim + "\\guide.txt", app + "\\guide.txt"));
    struct Case {
        const char* item;
        bool folder;
        CheckedOutcome outcome;
        bool gone;
    } cases[] = {
        {"lecture.txt", false, CheckedDone, true},          // read-only: cleared through the handle
        {"vide", true, CheckedDone, true},
        {"plein", true, CheckedFailed, false},              // not empty
        {"dossier", false, CheckedAbsent, false},           // a folder where a file was logged
        {"fichier", true, CheckedAbsent, false},            // and the other way round
        {"absent.txt", false, CheckedAbsent, false},
        {"Documentation\\guide.txt", false, CheckedChanged, false},  // through a link
        {"Documentation", true, CheckedChanged, false},    // a link in a folder's place
        {"guide.txt", false, CheckedChanged, false},        // a link in a file's place
    };
    for (const Case& c : cases) {
        const std::string path = app + "\\" + c.item;
        EXPECT_EQ(c.outcome, DeleteLoggedItem(path.c_str(), c.folder)) << c.item;
        if (c.gone) {
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str())) << c.item;
        }
    }
    EXPECT_TRUE(FileExists(app + "\\plein\\f.txt"));
    EXPECT_TRUE(FolderExists(app + "\\dossier"));
    EXPECT_TRUE(FileExists(app + "\\fichier"));
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(victim + "\\guide.txt", &bytes));
    EXPECT_EQ("à la victime", bytes);
}

// The undo's removal of a folder the run made: only an empty folder at the path's own place.
TEST(CheckedFiles, OnlyAnEmptyFolderOfItsOwnPathIsRemoved) {
    TempFolder folder;
    const std::string victim = folder / "Victime", app = folder / "App";
    ASSERT_TRUE(CreateDirectoryA(victim.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((victim + "\\vide").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(app.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((app + "\\vide").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((app + "\\plein").c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(app + "\\plein\\f.txt", "x"));
    ASSERT_TRUE(WriteWholeFile(app + "\\fichier", "x"));
    ASSERT_TRUE(MakeUnixLink(victim, app + "\\Documentation"));
    struct Case { const char* name; bool removed; };
    const Case cases[] = {
        {"plein", false}, {"fichier", false}, {"Documentation\\vide", false}, {"absent", false}, {"vide", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.removed, RemoveEmptyFolderWithoutFollowing((app + "\\" + c.name).c_str())) << c.name;
    }
    EXPECT_FALSE(FolderExists(app + "\\vide"));
    EXPECT_TRUE(FileExists(app + "\\plein\\f.txt"));
    EXPECT_TRUE(FileExists(app + "\\fichier"));
    EXPECT_TRUE(FolderExists(victim + "\\vide"));
}
