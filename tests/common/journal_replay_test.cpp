// The one undo on real files: journals written record by record as a run writes them,
// replayed, and what each record's thing became since decides what happens to it.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "checked_files.h"
#include "install_journal.h"
#include "journal_replay.h"
#include "temp_folder.h"

namespace {

const char kApp[] = "Rejeu";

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
