// The one undo on real files: journals written record by record as a run writes them,
// replayed, and what each record's thing became since decides what happens to it.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "checked_files.h"
#include "install_journal.h"
#include "journal_replay.h"
#include "native_process.h"
#include "temp_folder.h"
#include "uninstall_key.h"

namespace {

const char kApp[] = "Rejeu";

// CreateSymbolicLinkA (Windows Vista and later: looked up, as the headers here are older).
FileIdentity Identify(const std::string& path) {
    FileIdentity identity = {};
    EXPECT_TRUE(IdentityAt(path.c_str(), &identity)) << path;
    return identity;
}

std::string Read(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, &bytes);
    return bytes;
}

// A journal as a run writes it: segments appended one by one.
class JournalFile {
public:
    explicit JournalFile(std::string journalPath) : path(std::move(journalPath)) {}
    void Segment(const std::function<void(JournalSegment*)>& fill, bool named = true) {
        JournalSegment segment;
        if (named) segment.AddPair(JournalApplication, kApp, "Rejeu 1.0");
        fill(&segment);
        size_t size = 0;
        const unsigned char* bytes = segment.Finish(&size);
        ASSERT_NE(nullptr, bytes);
        bytes_.append(reinterpret_cast<const char*>(bytes), size);
        ASSERT_TRUE(WriteWholeFile(path, bytes_));
    }
    // A record of a thing made, as its own unnamed segment.
    void Made(uint32_t kind, const std::string& file, const char* keptName = nullptr) {
        FileIdentity identity = Identify(file);
        Segment([&](JournalSegment* s) { s->AddIdentified(kind, identity, file.c_str(), keptName); }, false);
    }
    void Torn() { ASSERT_TRUE(WriteWholeFile(path, bytes_ + std::string("IJS1\x10\0\0\0garbage!", 16))); }
    const std::string path;

private:
    std::string bytes_;
};

ReplayReport Replay(const std::string& journal, const char* app = kApp) {
    ReplayReport report;
    ReplayJournal(journal.c_str(), app, &report);
    return report;
}

// A run that replaced lisez-moi.txt (kept aside under ~k1-0.tmp) and wrote a.dat, as far
// as the records go; `after` is what happened to the folder between the stop and the undo.
struct Case {
    const char* name;
    std::function<void(const TempFolder&)> after;
    ReplayOutcome outcome;
    const char* readme;   // lisez-moi.txt's bytes afterwards ("" when absent)
    const char* kept;     // ~k1-0.tmp's bytes afterwards ("" when absent)
    bool madeStays;       // a.dat is still there
    const char* named;    // a text the message holds ("" for no message)
};

const Case kCases[] = {
    {"untouched", [](const TempFolder&) {}, ReplayComplete, "à l'utilisateur", "", false, ""},
    {"the run's file appended to",
     [](const TempFolder& f) { WriteWholeFile(f / "a.dat", "fichier a, et la suite"); }, ReplayComplete,
     "à l'utilisateur", "", true, "a.dat\n    (modifié depuis, laissé tel quel)"},
    {"the run's file replaced by another (saved aside, renamed over it, as editors save)",
     [](const TempFolder& f) {
         WriteWholeFile(f / "autre.tmp", "autre");
         MoveFileExA((f / "autre.tmp").c_str(), (f / "a.dat").c_str(), MOVEFILE_REPLACE_EXISTING);
     },
     ReplayComplete, "à l'utilisateur", "", true, ""},
    {"the run's file replaced by a folder",
     [](const TempFolder& f) {
         DeleteFileA((f / "a.dat").c_str());
         CreateDirectoryA((f / "a.dat").c_str(), nullptr);
     },
     ReplayComplete, "à l'utilisateur", "", false, ""},
    {"lisez-moi.txt rewritten by the user",
     [](const TempFolder& f) { WriteWholeFile(f / "lisez-moi.txt", "ma version"); }, ReplayComplete, "ma version",
     "à l'utilisateur", false, "lisez-moi.txt\n    (conservé sous "},
    {"the run's file held open",
     [](const TempFolder&) {}, ReplayIncomplete, "à l'utilisateur", "", true,
     "a.dat\n    (en cours d'utilisation, laissé tel quel pour l'instant)"},
};

}  // namespace

TEST(ReplayJournal, UndoesOnlyWhatIsStillAsTheRunMadeIt) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        JournalFile journal(folder / "run.jnl");
        const std::string readme = folder / "lisez-moi.txt";
        const std::string made = folder / "a.dat";
        ASSERT_TRUE(WriteWholeFile(readme, "à l'utilisateur"));
        journal.Segment([&](JournalSegment* s) {
            s->AddKeptFile(readme.c_str(), "~k1-0.tmp");
            s->AddText(JournalNewFile, made.c_str());
        });
        journal.Made(JournalKeptAs, readme, "~k1-0.tmp");
        ASSERT_TRUE(MoveFileA(readme.c_str(), (folder / "~k1-0.tmp").c_str()));
        ASSERT_TRUE(WriteWholeFile(readme, "le lisez-moi de l'application"));
        journal.Made(JournalMadeFile, readme);
        ASSERT_TRUE(WriteWholeFile(made, "fichier a"));
        journal.Made(JournalMadeFile, made);
        c.after(folder);
        HANDLE held = std::string(c.name) == "the run's file held open"
                          ? CreateFileA(made.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                          : INVALID_HANDLE_VALUE;

        ReplayReport report = Replay(journal.path);
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(c.outcome, report.outcome);
        EXPECT_TRUE(report.undidChanges);
        EXPECT_EQ("Rejeu 1.0", std::string(report.displayName));
        EXPECT_EQ(c.readme, Read(readme));
        EXPECT_EQ(c.kept, Read(folder / "~k1-0.tmp"));
        EXPECT_EQ(c.madeStays, FileExists(made));
        EXPECT_EQ(c.outcome == ReplayIncomplete, FileExists(journal.path));
        char text[4096] = "";
        EXPECT_EQ(c.named[0] != 0, FormatLeftItems(report, text, sizeof text));
        EXPECT_NE(std::string::npos, std::string(text).find(c.named)) << text;
        FormatRolledBackMessage(report, text, sizeof text);
        EXPECT_EQ(c.named[0] == 0, std::string(text).find("état d'avant") != std::string::npos) << text;
    }
}

// A run killed between creating a file and recording it leaves it empty and unrecorded:
// the first such file of its plan goes; an empty file where the plan had not come yet,
// which can only be someone else's, stays.
TEST(ReplayJournal, TheFileCutShortBeforeItsRecordGoesAndNoOther) {
    TempFolder folder;
    JournalFile journal(folder / "run.jnl");
    journal.Segment([&](JournalSegment* s) {
        for (const char* name : {"a.dat", "b.dat", "c.dat"}) s->AddText(JournalNewFile, (folder / name).c_str());
    });
    ASSERT_TRUE(WriteWholeFile(folder / "a.dat", "fichier a"));
    journal.Made(JournalMakingFile, folder / "a.dat");
    ASSERT_TRUE(WriteWholeFile(folder / "b.dat", ""));
    ASSERT_TRUE(WriteWholeFile(folder / "c.dat", ""));
    EXPECT_EQ(ReplayComplete, Replay(journal.path).outcome);
    EXPECT_FALSE(FileExists(folder / "a.dat")) << "created, its bytes being written";
    EXPECT_FALSE(FileExists(folder / "b.dat"));
    EXPECT_TRUE(FileExists(folder / "c.dat"));
}

// After the commit only the kept files go, read-only ones included; a torn segment ends
// the journal; another application's journal is left alone.
TEST(ReplayJournal, ACommittedRunOnlyLosesItsKeptFiles) {
    TempFolder folder;
    JournalFile journal(folder / "run.jnl");
    const std::string kept = folder / "~k1-0.tmp";
    ASSERT_TRUE(WriteWholeFile(kept, "gardé"));
    ASSERT_TRUE(SetFileAttributesA(kept.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(WriteWholeFile(folder / "a.dat", "fichier a"));
    journal.Segment([&](JournalSegment* s) { s->AddKeptFile((folder / "lisez-moi.txt").c_str(), "~k1-0.tmp"); });
    FileIdentity identity = Identify(kept);
    journal.Segment([&](JournalSegment* s) {
        s->AddIdentified(JournalKeptAs, identity, (folder / "lisez-moi.txt").c_str(), "~k1-0.tmp");
    }, false);
    journal.Made(JournalMadeFile, folder / "a.dat");
    journal.Segment([](JournalSegment* s) { s->AddEmpty(JournalCommitted); });
    journal.Torn();

    ReplayReport other = Replay(journal.path, "Autre");
    EXPECT_EQ(ReplayOtherApplication, other.outcome);
    EXPECT_TRUE(FileExists(kept));

    ReplayReport report = Replay(journal.path);
    EXPECT_EQ(ReplayComplete, report.outcome);
    EXPECT_FALSE(report.undidChanges);
    EXPECT_FALSE(FileExists(kept));
    EXPECT_TRUE(FileExists(folder / "a.dat"));
    EXPECT_FALSE(FileExists(journal.path));
}

// A folder the run made, and what became of it before the replay: it goes only while it is
// still an empty folder; one the user filled stays, and so does a link put at its name
// (and what it points at).
struct FolderCase {
    const char* name;
    std::function<bool(const std::string& made, const std::string& elsewhere)> after;
    bool stays;
};

void ReplayMadeFolder(const FolderCase& c) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    JournalFile journal(folder / "run.jnl");
    const std::string made = folder / "fait";
    const std::string elsewhere = folder / "ailleurs";
    ASSERT_TRUE(CreateDirectoryA(elsewhere.c_str(), nullptr));
    journal.Segment([&](JournalSegment* s) { s->AddText(JournalNewFolder, made.c_str()); });
    ASSERT_TRUE(CreateDirectoryA(made.c_str(), nullptr));
    ASSERT_TRUE(c.after(made, elsewhere));
    EXPECT_EQ(ReplayComplete, Replay(journal.path).outcome);
    EXPECT_EQ(c.stays, GetFileAttributesA(made.c_str()) != INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(FolderExists(elsewhere));
    DeleteFileA((made + "\\mien.txt").c_str());
    RemoveDirectoryA(made.c_str());
}

TEST(ReplayJournal, AFolderTheRunMadeGoesOnlyWhileItIsAnEmptyFolder) {
    const FolderCase cases[] = {
        {"empty", [](const std::string&, const std::string&) { return true; }, false},
        {"holding a file of the user",
         [](const std::string& made, const std::string&) { return WriteWholeFile(made + "\\mien.txt", "à moi"); },
         true},
    };
    for (const FolderCase& c : cases) ReplayMadeFolder(c);
}

// A Unix link under Wine stands for the junction a user could put there: the replay opens
// what is at the path without following it, and a link is never the run's folder.
TEST(ReplayJournal, ALinkThatTookTheNameOfAFolderTheRunMadeStays) {
    ReplayMadeFolder({"replaced by a link to another folder",
                      [](const std::string& made, const std::string& elsewhere) {
                          return RemoveDirectoryA(made.c_str()) && MakeUnixLink(elsewhere, made);
                      },
                      true});
}

namespace {

// A registry value as the key tests write and read it: absent when `present` is false.
struct Value {
    bool present;
    std::string text;
};

const Value kAbsent = {false, ""};

Value ValueOf(const std::string& appName, const char* name) {
    std::string stored;
    if (!ReadUninstallValue(appName, name, &stored)) return kAbsent;
    return {true, stored.substr(0, stored.size() - 1)};
}

void SetValue(const std::string& appName, const char* name, const Value& value) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, UninstallKeyPath(appName).c_str(), 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &key, nullptr));
    if (value.present)
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()),
                       static_cast<DWORD>(value.text.size() + 1));
    else
        RegDeleteValueA(key, name);
    RegCloseKey(key);
}

using Values = std::map<std::string, Value>;

// What a run found (absent: no key), what it wrote (written as KeyWritten records then
// set, unless `recordedOnly`: a run that died between the record and the set), what the
// user did since, and what the replay leaves.
struct KeyCase {
    const char* name;
    bool keyBefore;
    Values before;
    Values written;
    bool recordedOnly;
    Values since;
    Values after;
    bool keyAfter;
    const char* named;  // a text the message holds ("" for none)
};

const KeyCase kKeyCases[] = {
    {"a key the run made, untouched", false, {}, {{"DisplayName", {true, "Essai 2.0"}}, {"NoRepair", {true, "1"}}},
     false, {}, {{"DisplayName", kAbsent}, {"NoRepair", kAbsent}}, false, ""},
    {"a key the run made, one value changed since", false, {},
     {{"DisplayName", {true, "Essai 2.0"}}, {"NoRepair", {true, "1"}}}, false,
     {{"DisplayName", {true, "Autre 3.0"}}}, {{"DisplayName", {true, "Autre 3.0"}}, {"NoRepair", kAbsent}}, true,
     "valeur « DisplayName »\n    (modifiée depuis, laissée telle quelle)"},
    {"a key the run made, a value added since", false, {}, {{"DisplayName", {true, "Essai 2.0"}}}, false,
     {{"Ajout", {true, "mien"}}}, {{"DisplayName", kAbsent}, {"Ajout", {true, "mien"}}}, true, ""},
    {"an existing key: values set and deleted come back, others stay", true,
     {{"DisplayName", {true, "Essai 1.0"}}, {"Publisher", {true, "Éditeur"}}, {"Comments", {true, "à moi"}}},
     {{"DisplayName", {true, "Essai 2.0"}}, {"Publisher", kAbsent}}, false, {{"Ajout", {true, "mien"}}},
     {{"DisplayName", {true, "Essai 1.0"}}, {"Publisher", {true, "Éditeur"}}, {"Comments", {true, "à moi"}},
      {"Ajout", {true, "mien"}}},
     true, ""},
    {"an existing key, a value recorded but never set", true, {{"DisplayName", {true, "Essai 1.0"}}},
     {{"DisplayName", {true, "Essai 2.0"}}}, true, {}, {{"DisplayName", {true, "Essai 1.0"}}}, true, ""},
};

void AddValueRecord(JournalSegment* segment, bool written, const char* name, const Value& value) {
    const uint32_t type = value.present ? static_cast<uint32_t>(REG_SZ) : static_cast<uint32_t>(kJournalValueDeleted);
    const size_t size = value.present ? value.text.size() + 1 : 0;
    if (written) segment->AddKeyWritten(type, name, value.text.c_str(), size);
    else segment->AddKeyValue(type, name, value.text.c_str(), size);
}

}  // namespace

// The uninstall key: each value the run wrote goes back to what it was while it still holds
// what the run wrote; one changed since stays and is named; a key the run made goes only
// once nothing is left in it.
TEST(ReplayJournal, PutsBackOnlyTheKeyValuesTheRunWroteAndStillHold) {
    static int counter = 0;
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        const std::string appName = "Rejeu-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        RemoveUninstallKey(appName);
        TempFolder folder;
        JournalFile journal(folder / "run.jnl");
        for (const auto& value : c.before) SetValue(appName, value.first.c_str(), value.second);
        journal.Segment([&](JournalSegment* s) {
            s->AddText(c.keyBefore ? JournalKeyPresent : JournalKeyAbsent, appName.c_str());
            if (c.keyBefore)
                for (const auto& value : c.before) AddValueRecord(s, false, value.first.c_str(), value.second);
        });
        for (const auto& value : c.written) {
            journal.Segment([&](JournalSegment* s) { AddValueRecord(s, true, value.first.c_str(), value.second); },
                            false);
            if (!c.recordedOnly) SetValue(appName, value.first.c_str(), value.second);
        }
        for (const auto& value : c.since) SetValue(appName, value.first.c_str(), value.second);

        ReplayReport report = Replay(journal.path);
        EXPECT_EQ(ReplayComplete, report.outcome);
        for (const auto& value : c.after) {
            const Value found = ValueOf(appName, value.first.c_str());
            EXPECT_EQ(value.second.present, found.present) << value.first;
            EXPECT_EQ(value.second.text, found.text) << value.first;
        }
        EXPECT_EQ(c.keyAfter, UninstallKeyExists(appName));
        char text[4096] = "";
        EXPECT_EQ(c.named[0] != 0, FormatLeftItems(report, text, sizeof text));
        EXPECT_NE(std::string::npos, std::string(text).find(c.named)) << text;
        RemoveUninstallKey(appName);
    }
}
