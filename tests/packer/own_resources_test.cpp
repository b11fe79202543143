// The packed setup carries the setup program's own resources (dialogs, pictures, icons,
// manifest, the uninstaller) byte for byte, under the same types, names and languages;
// only its version resource is replaced, and the description, the payload and the
// checksum table are added. The packer's own reader sees what Windows sees.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

#include "checksum_table.h"
#include "file_digest.h"
#include "native_process.h"
#include "processes.h"
#include "stub_image.h"
#include "temp_folder.h"

namespace {

// "type/name/language" -> bytes, every resource of an executable.
using ResourceMap = std::map<std::string, std::string>;

std::string KeyText(LPCSTR key) {
    return IS_INTRESOURCE(key) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(key)) : std::string(key);
}

struct Enumeration {
    HMODULE module;
    ResourceMap* resources;
};

BOOL CALLBACK OnLanguage(HMODULE module, LPCSTR type, LPCSTR name, WORD language, LONG_PTR context) {
    HRSRC info = FindResourceExA(module, type, name, language);
    HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    std::string key = KeyText(type) + "/" + KeyText(name) + "/" + std::to_string(language);
    (*reinterpret_cast<Enumeration*>(context)->resources)[key] =
        bytes ? std::string(bytes, SizeofResource(module, info)) : std::string("<unreadable>");
    return TRUE;
}

BOOL CALLBACK OnName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR context) {
    EnumResourceLanguagesA(module, type, name, OnLanguage, context);
    return TRUE;
}

BOOL CALLBACK OnType(HMODULE module, LPSTR type, LONG_PTR context) {
    EnumResourceNamesA(module, type, OnName, context);
    return TRUE;
}

ResourceMap AllResources(const std::string& exe) {
    ResourceMap resources;
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return resources;
    Enumeration enumeration{module, &resources};
    EnumResourceTypesA(module, OnType, reinterpret_cast<LONG_PTR>(&enumeration));
    FreeLibrary(module);
    return resources;
}

std::string KeyText(const ResourceKey& key) {
    if (!key.named) return "#" + std::to_string(key.id);
    return std::string(key.name.begin(), key.name.end());  // ASCII names only here
}

// Packs folder\setup.exe from `lines` of File entries after the fixed project keys.
void Pack(const TempFolder& folder, const std::string& lines) {
    ASSERT_TRUE(WriteWholeFile(folder / "proj.txt",
                               "AppName = A\nDisplayName = A\nBaseFolder = {pf}\nSubFolder = A\nGroupName = A\n"
                               "FolderEditable = yes\nNoShortcuts = no\nGroupEditable = yes\n"
                               "ShowMenuChoices = yes\nSpareOption = no\nClosingString = Fin\n" + lines));
    std::string message;
    ASSERT_EQ(0, RunNativeProgram({NativePath(ProgramFolder() + "\\packer"), NativePath(folder / "proj.txt"),
                                   NativePath(folder / "setup.exe")},
                                  &message))
        << message;
}

}  // namespace

TEST(PackedSetup, CarriesTheProgramsOwnResourcesByteForByte) {
    TempFolder folder;
    ASSERT_TRUE(WriteWholeFile(folder / "app.exe", "MZ tiny"));
    ASSERT_NO_FATAL_FAILURE(Pack(folder, "File = app.exe\n"));

    ResourceMap stub = AllResources(ProgramFolder() + "\\setup.exe");
    ResourceMap packed = AllResources(folder / "setup.exe");
    ASSERT_GT(stub.size(), 5u);
    ASSERT_TRUE(stub.count("RT_EXECUTABLE/#210/1033")) << "the uninstaller";
    for (const auto& own : stub) {
        if (own.first.compare(0, 4, "#16/") == 0) continue;  // the stub's version resource goes
        ASSERT_TRUE(packed.count(own.first)) << own.first;
        EXPECT_TRUE(packed[own.first] == own.second) << own.first;
    }
    for (const auto& added : packed) {
        if (stub.count(added.first) && added.first.compare(0, 4, "#16/") != 0) continue;
        EXPECT_TRUE(added.first == "RT_DATA/5000/0" || added.first == "RT_DATA/5001/0" ||
                    added.first == "RT_DATA/5002/0" || added.first == "#16/#1/1036")
            << added.first;
    }
    EXPECT_EQ("MZ tiny", packed["RT_DATA/5000/0"]);
}

TEST(PackedSetup, ItsChecksumTableHoldsTheDigestsOfTheDescriptionTheUninstallerAndEachFileInOrder) {
    TempFolder folder;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"app.exe", "MZ tiny"}, {"vide.txt", ""}, {"b.dat", std::string(300000, 'b') + "fin"}, {"a.dat", "a"}};
    std::string lines;
    for (const auto& file : files) {
        ASSERT_TRUE(WriteWholeFile(folder / file.first, file.second));
        lines += "File = " + file.first + "\n";
    }
    ASSERT_NO_FATAL_FAILURE(Pack(folder, lines));

    ResourceMap packed = AllResources(folder / "setup.exe");
    const std::string& bytes = packed["RT_DATA/5002/0"];
    ChecksumTable table = {};
    ASSERT_EQ(ChecksumTableStatus::Sound, ReadChecksumTable(bytes.data(), bytes.size(), 4, &table));
    const std::string& description = packed["RT_DATA/5001/0"];
    EXPECT_EQ(FileDigest(description.data(), description.size()), table.carried.description);
    const std::string& uninstaller = packed["RT_EXECUTABLE/#210/1033"];
    ASSERT_GT(uninstaller.size(), 1000u);
    EXPECT_EQ(FileDigest(uninstaller.data(), uninstaller.size()), table.carried.uninstaller);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(FileDigest(files[i].second.data(), files[i].second.size()), FileDigestAt(table, i)) << files[i].first;
}

// The packer reads the setup program it carries with a reader of its own; on a packed
// setup, whose resource directory has several named types and names, that reader and
// Windows' resource functions find the same resources with the same bytes.
TEST(PackedSetup, ThePackersReaderSeesTheResourcesWindowsSees) {
    TempFolder folder;
    ASSERT_TRUE(WriteWholeFile(folder / "app.exe", "MZ tiny"));
    ASSERT_NO_FATAL_FAILURE(Pack(folder, "File = app.exe\n"));
    std::string image;
    ASSERT_TRUE(ReadWholeFile(folder / "setup.exe", &image));
    StubImage read;
    std::string problem;
    ASSERT_TRUE(ReadStubImage(reinterpret_cast<const uint8_t*>(image.data()), image.size(), &read, &problem))
        << problem;

    ResourceMap seen;
    for (const StubResource& resource : read.resources)
        seen[KeyText(resource.type) + "/" + KeyText(resource.name) + "/" + std::to_string(resource.language)] =
            image.substr(resource.offset, resource.size);
    EXPECT_EQ(AllResources(folder / "setup.exe"), seen);
}
