// The access lists given to the folders the programs make, and the look at a folder found
// already there. Wine keeps no descriptor a program sets (it reads back one made from the
// Unix mode bits), so the descriptors are checked as built and as passed to the creation.
#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "checked_files.h"
#include "folder_security.h"
#include "native_process.h"
#include "temp_folder.h"
#include "utilities.h"

namespace {

std::string DescriptorText(PSECURITY_DESCRIPTOR descriptor) {
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor, SDDL_REVISION_1,
            OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr))
        return "";
    std::string result = text;
    LocalFree(text);
    return result;
}

// A descriptor built from its text, freed at the end of the scope.
class Descriptor {
public:
    explicit Descriptor(const char* text) {
        EXPECT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(text, SDDL_REVISION_1, &value, nullptr))
            << text;
    }
    ~Descriptor() { LocalFree(value); }
    PSECURITY_DESCRIPTOR Get() const { return value; }

private:
    PSECURITY_DESCRIPTOR value = nullptr;
};

// Replaces CreateDirectoryA in this program's import table while it lives (the code under
// test is linked into this program and calls through that table), noting what each call
// passed and then making the folder as asked.
class CreateDirectoryWatch {
public:
    struct Call {
        std::string path;
        std::string descriptor;  // the passed descriptor's text; empty for none
    };
    CreateDirectoryWatch() {
        original = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateDirectoryA"));
        slot = FindSlot(original);
        if (slot) Write(reinterpret_cast<void*>(&Noted));
        current = this;
    }
    ~CreateDirectoryWatch() {
        if (slot) Write(original);
        current = nullptr;
    }
    bool Installed() const { return slot != nullptr; }
    std::vector<Call> calls;

private:
    static BOOL WINAPI Noted(LPCSTR path, LPSECURITY_ATTRIBUTES security) {
        current->calls.push_back(
            {path, security && security->lpSecurityDescriptor ? DescriptorText(security->lpSecurityDescriptor) : ""});
        using Function = BOOL(WINAPI*)(LPCSTR, LPSECURITY_ATTRIBUTES);
        return reinterpret_cast<Function>(current->original)(path, security);
    }
    static void** FindSlot(void* function) {
        auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleA(nullptr));
        auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
        auto* headers = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (!imports.VirtualAddress) return nullptr;
        for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name;
             ++entry)
            for (auto* thunk = reinterpret_cast<void**>(base + entry->FirstThunk); *thunk; ++thunk)
                if (*thunk == function) return thunk;
        return nullptr;
    }
    void Write(void* value) {
        DWORD old = 0;
        VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
        *slot = value;
        VirtualProtect(slot, sizeof *slot, old, &old);
    }
    static CreateDirectoryWatch* current;
    void* original = nullptr;
    void** slot = nullptr;
};
CreateDirectoryWatch* CreateDirectoryWatch::current = nullptr;

const char kInstalled[] = "O:BAG:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
const char kAdministratorsOnly[] = "O:BAG:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

}  // namespace

TEST(FolderSecurity, TheListsReadBackProtectedAndOwnedByTheAdministrators) {
    struct Case { FolderAccess access; const char* text; };
    const Case cases[] = {{InstalledFolderAccess, kInstalled}, {AdministratorsOnlyAccess, kAdministratorsOnly}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(c.text, FolderAccessText(c.access));
        FolderSecurity security(c.access);
        ASSERT_NE(nullptr, security.Attributes());
        PSECURITY_DESCRIPTOR built = security.Attributes()->lpSecurityDescriptor;
        EXPECT_EQ(c.text, DescriptorText(built));
        EXPECT_FALSE(security.Attributes()->bInheritHandle);
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ASSERT_TRUE(GetSecurityDescriptorControl(built, &control, &revision));
        EXPECT_TRUE(control & SE_DACL_PROTECTED);
        PSID owner = nullptr;
        BOOL defaulted = TRUE;
        ASSERT_TRUE(GetSecurityDescriptorOwner(built, &owner, &defaulted));
        EXPECT_TRUE(IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
        EXPECT_TRUE(OnlyAdministratorsCanChange(built));
    }
}

TEST(FolderSecurity, AFolderIsLeftToTheAdministratorsOnlyWhenNoOneElseMayChangeIt) {
    struct Case { const char* text; bool trusted; };
    const Case cases[] = {
        {kAdministratorsOnly, true},
        {kInstalled, true},  // the users only read and run
        {"O:SYG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", true},
        {"O:BAG:BAD:P(A;OICI;FA;;;BA)(D;OICI;FA;;;WD)", true},  // a denial lets no one in
        {"O:BAG:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},  // not protected from its parent
        {"O:BUG:BUD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false},  // owned by the users
        {"O:S-1-5-21-1-2-3-1000G:BAD:P(A;OICI;FA;;;BA)", false},  // owned by one user
        {"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;AU)", false},  // authenticated users: modify
        {"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;CIIO;0x2;;;BU)", false},  // users may add files inside
        {"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;;GA;;;WD)", false},
        {"O:BAG:BAD:P(A;OICI;FA;;;BA)(A;;WD;;;S-1-5-21-1-2-3-1000)", false},  // may change the list
        {"O:BAG:BAD:NO_ACCESS_CONTROL", false},
        {"O:BAG:BA", false},  // no list at all
    };
    for (const Case& c : cases) {
        Descriptor descriptor(c.text);
        EXPECT_EQ(c.trusted, OnlyAdministratorsCanChange(descriptor.Get())) << c.text;
    }
    EXPECT_FALSE(OnlyAdministratorsCanChange(nullptr));
}

// Each folder made gets the protected list at its creation; one that was there is never
// created again (it keeps its own list). One creation per folder made, and one more only
// for the folder that existed.
TEST(FolderSecurity, EachFolderOfAChainIsCreatedWithTheProtectedList) {
    TempFolder root;
    ASSERT_TRUE(CreateDirectoryA((root / "Jeux").c_str(), nullptr));
    CreateDirectoryWatch watch;
    if (!watch.Installed()) GTEST_SKIP() << "CreateDirectoryA is not in this program's import table";
    int made[kMaxChainDepth];
    int count = 0;
    ASSERT_TRUE(CreateMissingFolders((root / "Jeux\\App\\data\\sons").c_str(), made, kMaxChainDepth, &count));
    ASSERT_EQ(3, count);
    EXPECT_EQ(static_cast<int>((root / "Jeux\\App").size()), made[0]);
    EXPECT_EQ(static_cast<int>((root / "Jeux\\App\\data\\sons").size()), made[2]);
    ASSERT_EQ(3u, watch.calls.size());
    const char* expected[] = {"Jeux\\App", "Jeux\\App\\data", "Jeux\\App\\data\\sons"};
    for (size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(root / expected[index], watch.calls[index].path);
        EXPECT_EQ(kInstalled, watch.calls[index].descriptor);
        EXPECT_TRUE(FolderExists(root / expected[index]));
    }
    watch.calls.clear();
    EXPECT_TRUE(CreateMissingFolders((root / "Jeux\\App").c_str(), made, kMaxChainDepth, &count));
    EXPECT_EQ(0, count);
    EXPECT_TRUE(watch.calls.empty());

    ASSERT_TRUE(CreateFolderWithAccess((root / "Journaux").c_str(), AdministratorsOnlyAccess));
    ASSERT_EQ(1u, watch.calls.size());
    EXPECT_EQ(kAdministratorsOnly, watch.calls[0].descriptor);
    EXPECT_FALSE(CreateFolderWithAccess((root / "Journaux").c_str(), AdministratorsOnlyAccess));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
}

// A chain whose folder that exists is a link (a junction a user made) is not made through
// it, and a file is not created through it: nothing appears in the folder it leads to.
TEST(FolderSecurity, NothingIsMadeThroughALink) {
    TempFolder root;
    const std::string victim = root / "Victime", app = root / "App";
    ASSERT_TRUE(CreateDirectoryA(victim.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(app.c_str(), nullptr));
    ASSERT_TRUE(WriteWholeFile(victim + "\\guide.txt", "à la victime"));
    ASSERT_TRUE(MakeUnixLink(victim, app + "\\Documentation"));

    int made[kMaxChainDepth];
    int count = -1;
    EXPECT_FALSE(CreateMissingFolders((app + "\\Documentation\\images\\grandes").c_str(), made, kMaxChainDepth,
                                      &count));
    EXPECT_EQ(kReachedThroughLink, GetLastError());
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, CreateFolderChain((app + "\\Documentation\\images").c_str(), 0));

    FileHandle file(CreateNewWithoutFollowing((app + "\\Documentation\\nouveau.txt").c_str(), GENERIC_WRITE));
    EXPECT_FALSE(file.Valid());
    EXPECT_EQ(kReachedThroughLink, GetLastError());
    EXPECT_FALSE(DeleteWithoutFollowing((app + "\\Documentation\\guide.txt").c_str()));
    EXPECT_EQ(kReachedThroughLink, GetLastError());
    EXPECT_EQ(std::vector<std::string>{"guide.txt"}, FolderEntries(victim));

    // The same calls at the path's own place make and delete as asked.
    FileHandle own(CreateNewWithoutFollowing((app + "\\nouveau.txt").c_str(), GENERIC_WRITE));
    EXPECT_TRUE(own.Valid());
    own.Reset();
    EXPECT_TRUE(DeleteWithoutFollowing((app + "\\nouveau.txt").c_str()));
    EXPECT_FALSE(FileExists(app + "\\nouveau.txt"));
    EXPECT_TRUE(CreateMissingFolders((app + "\\data\\sons").c_str(), made, kMaxChainDepth, &count));
    EXPECT_EQ(2, count);
}
