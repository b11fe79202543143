// Checked file operations: one handle from the look to the act.
#include "checked_files.h"

#include <cstring>

#include "nt_files.h"
#include "text.h"

namespace {

// The by-handle information classes and their records, as the system defines them from
// Windows Vista on (this program is built for earlier headers too).
const int kFileBasicInfo = 0;
const int kFileRenameInfo = 3;
const int kFileDispositionInfo = 4;

struct DispositionInfo {
    BOOLEAN deleteFile;
};
struct RenameInfo {
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    DWORD fileNameLength;  // bytes, without terminator
    WCHAR fileName[MAX_PATH];
};

using SetInformationFunction = BOOL(WINAPI*)(HANDLE, int, LPVOID, DWORD);
using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
const DWORD kFileNameNormalized = 0;
const DWORD kVolumeNameDos = 0;

// SetFileInformationByHandle (kernel32, Windows Vista and later; looked up so that the
// program still loads where it is missing, and then nothing is deleted or renamed). Looked
// up at each use: a function-local static would bring in the C++ runtime's guards.
SetInformationFunction SetInformation() {
    return reinterpret_cast<SetInformationFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle")));
}

bool SetInformationOf(HANDLE file, int kind, void* information, DWORD size) {
    SetInformationFunction set = SetInformation();
    if (!set) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    return set(file, kind, information, size) != FALSE;
}

// A read-only item refuses its deletion: the attribute is cleared through the same handle.
bool ClearReadOnly(HANDLE file) {
    DWORD attributes = 0;
    if (!ReadAttributes(file, &attributes)) return false;
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
    return SetAttributesByHandle(file, attributes & ~FILE_ATTRIBUTE_READONLY);
}

// GetFinalPathNameByHandleA (kernel32, Windows Vista and later), looked up as above.
FinalPathFunction FinalPathOf() {
    return reinterpret_cast<FinalPathFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
}

// The final path without the prefix the system gives it (\\?\C:\... is C:\..., and
// \\?\UNC\server\... is \\server\...).
const char* WithoutLongPrefix(char* path) {
    if (std::strncmp(path, "\\\\?\\UNC\\", 8) == 0) {
        path[6] = '\\';
        return path + 6;
    }
    return std::strncmp(path, "\\\\?\\", 4) == 0 ? path + 4 : path;
}

// `path` in full, each part in its long form where it has one: the form a final path takes.
// A short name of a part is only expanded, never resolved through a link.
bool FullLongForm(const char* path, char* full, DWORD size) {
    char absolute[MAX_PATH];
    DWORD length = GetFullPathNameA(path, sizeof absolute, absolute, nullptr);
    if (length == 0 || length >= sizeof absolute) return false;
    length = GetLongPathNameA(absolute, full, size);
    if (length == 0 || length >= size) lstrcpynA(full, absolute, static_cast<int>(size));
    return true;
}

bool IsNothingThere(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Opens `path` for deleting or renaming; the outcome when that is not to be done.
bool OpenExpected(const char* path, const FileIdentity& expected, FileHandle* file,
                  CheckedOutcome* outcome) {
    file->Reset(OpenWithoutFollowing(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES));
    if (!file->Valid()) {
        DWORD error = GetLastError();
        *outcome = IsNothingThere(error)             ? CheckedAbsent
                   : error == kReachedThroughLink ? CheckedChanged
                                                  : CheckedFailed;
        // Held open by another program: the identity cannot be looked at through our own
        // handle; a read-only look says whether it is ours, for the message's sake.
        FileIdentity present;
        if (*outcome == CheckedFailed && IdentityAt(path, &present) && !SameIdentity(present, expected))
            *outcome = CheckedChanged;
        SetLastError(error);
        return false;
    }
    FileIdentity present;
    if (!ReadIdentity(file->Get(), &present) || IsLinkHandle(file->Get()) || !SameIdentity(present, expected)) {
        *outcome = CheckedChanged;
        return false;
    }
    return true;
}

}  // namespace

HANDLE OpenWithoutFollowing(const char* path, DWORD access, FolderForms* forms) {
    // FILE_FLAG_BACKUP_SEMANTICS opens folders too; FILE_FLAG_OPEN_REPARSE_POINT opens a
    // link itself instead of what it points at.
    HANDLE file = CreateFileA(path, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE && !ReachedByItsOwnPath(file, path, forms)) {
        CloseHandle(file);
        SetLastError(kReachedThroughLink);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

bool ReachedByItsOwnPath(HANDLE file, const char* path, FolderForms* forms) {
    FinalPathFunction finalPathOf = FinalPathOf();
    if (!finalPathOf) return true;
    char final[MAX_PATH + 8];
    DWORD length = finalPathOf(file, final, sizeof final, kFileNameNormalized | kVolumeNameDos);
    // A final path too long for the buffer is no path this program formed.
    if (length == 0 || length >= sizeof final) return false;
    const char* found = WithoutLongPrefix(final);
    char expected[MAX_PATH];
    if (forms && forms->ExpectedPath(path, expected, sizeof expected) && lstrcmpiA(found, expected) == 0)
        return true;
    // Without remembered folders, or for a name that is not the item's long one.
    return FullLongForm(path, expected, sizeof expected) && lstrcmpiA(found, expected) == 0;
}

bool FolderForms::ExpectedPath(const char* path, char* expected, DWORD size) {
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    const char* name = length && length < sizeof full ? std::strrchr(full, '\\') : nullptr;
    if (!name || name - full < 3) return false;  // at a volume's root: looked up in full
    const size_t folderLength = static_cast<size_t>(name - full);
    if (!known || folderLength != std::strlen(folder) || std::memcmp(full, folder, folderLength) != 0) {
        std::memcpy(folder, full, folderLength);
        folder[folderLength] = '\0';
        known = FullLongForm(folder, longFolder, sizeof longFolder);
        if (!known) return false;
    }
    return FormatPath(expected, size, "%s%s", longFolder, name);
}

HANDLE CreateNewWithoutFollowing(const char* path, DWORD access, FolderForms* forms) {
    HANDLE file = CreateFileA(path, access | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE && !ReachedByItsOwnPath(file, path, forms)) {
        DeleteByHandle(file);  // new and empty: only this handle knows it
        CloseHandle(file);
        SetLastError(kReachedThroughLink);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

bool CreateFolderWithoutFollowing(const char* path, SECURITY_ATTRIBUTES* security) {
    if (!CreateDirectoryA(path, security)) return false;
    // Opened as made, following what the creation followed, to be taken back from there.
    FileHandle made(CreateFileA(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!made.Valid()) return false;  // not known to be where it should: not used
    if (ReachedByItsOwnPath(made.Get(), path)) return true;
    DeleteByHandle(made.Get());  // only an empty folder goes
    SetLastError(kReachedThroughLink);
    return false;
}

HANDLE NewFileMaker::Create(const char* path, DWORD access) {
    const char* name = std::strrchr(path, '\\');
    if (name && name - path >= 3 && IsPlainName(name + 1)) {
        if (Hold(path, static_cast<size_t>(name - path))) return CreateInFolder(folder.Get(), name + 1, access);
        if (GetLastError() == kReachedThroughLink) return INVALID_HANDLE_VALUE;  // nothing made through it
    }
    return CreateNewWithoutFollowing(path, access, &forms);
}

void NewFileMaker::Release() {
    folder.Reset();
    held[0] = '\0';
}

bool NewFileMaker::Hold(const char* path, size_t folderLength) {
    if (folder.Valid() && folderLength == std::strlen(held) && std::memcmp(path, held, folderLength) == 0)
        return true;
    Release();
    if (folderLength >= sizeof held) return false;
    char folderPath[MAX_PATH];
    std::memcpy(folderPath, path, folderLength);
    folderPath[folderLength] = '\0';
    // Deletion not shared: while held, the folder is neither renamed nor removed, and so
    // stays the folder its path reached when it was checked (Windows refuses any open for
    // delete access meanwhile, which a rename or a removal makes; Wine does not check a
    // folder's sharing).
    // The files' names are then looked up from this handle (NtCreateFile's RootDirectory):
    // opened for traversing, as a folder on the way of a path is.
    FileHandle opened(CreateFileA(folderPath, FILE_TRAVERSE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
    DWORD attributes = 0;
    if (!opened.Valid() || !ReadAttributes(opened.Get(), &attributes)) return false;
    if (!ReachedByItsOwnPath(opened.Get(), folderPath, &forms) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        SetLastError(kReachedThroughLink);
        return false;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    folder.Reset(opened.Release());
    std::memcpy(held, folderPath, folderLength + 1);
    return true;
}

bool DeleteWithoutFollowing(const char* path) {
    FileHandle file(OpenWithoutFollowing(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES));
    return file.Valid() && DeleteByHandle(file.Get());
}

bool RemoveEmptyFolderWithoutFollowing(const char* path) {
    FileHandle folder(OpenWithoutFollowing(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES));
    DWORD attributes = 0;
    if (!folder.Valid() || !ReadAttributes(folder.Get(), &attributes)) return false;
    // A read-only folder is not removed (as RemoveDirectory refuses it): its mark stays.
    const DWORD kinds = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    if ((attributes & kinds) != FILE_ATTRIBUTE_DIRECTORY) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    return DeleteByHandle(folder.Get());  // refused for a folder that holds anything
}

bool ReadIdentity(HANDLE file, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) return false;
    identity->volume = information.dwVolumeSerialNumber;
    identity->index = static_cast<uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
    identity->size = static_cast<uint64_t>(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
    identity->lastWrite = static_cast<uint64_t>(information.ftLastWriteTime.dwHighDateTime) << 32 |
                          information.ftLastWriteTime.dwLowDateTime;
    return true;
}

bool ReadIdentityOnVolume(HANDLE file, uint32_t volume, FileIdentity* identity) {
    ItemRecords records;
    if (!ReadItemRecords(file, kTimesAndAttributes | kSizes | kFileIndex, &records)) return false;
    identity->volume = volume;
    identity->index = records.index;
    identity->size = records.size;
    identity->lastWrite = records.lastWrite;
    return true;
}

bool ReadWrittenIdentity(HANDLE file, const FileIdentity& making, FileIdentity* identity) {
    ItemRecords records;
    if (!ReadItemRecords(file, kTimesAndAttributes | kSizes, &records)) return false;
    *identity = making;
    identity->size = records.size;
    identity->lastWrite = records.lastWrite;
    return true;
}

bool IdentityReader::Read(HANDLE file, const char* path, FileIdentity* identity) {
    if (KnowsFolderOf(path)) return ReadIdentityOnVolume(file, volume, identity);
    return ReadInFull(file, path, identity);
}

bool IdentityReader::ReadNew(HANDLE file, const char* path, FileIdentity* identity) {
    ItemRecords records;
    if (KnowsFolderOf(path)) {
        if (!ReadItemRecords(file, kFileIndex, &records)) return false;
        identity->volume = volume;
        identity->index = records.index;
    } else if (!ReadInFull(file, path, identity)) {
        return false;
    }
    identity->size = 0;
    identity->lastWrite = 0;
    return true;
}

bool IdentityReader::KnowsFolderOf(const char* path) const {
    const char* name = std::strrchr(path, '\\');
    const size_t folderLength = name ? static_cast<size_t>(name - path) : 0;
    // Compared byte for byte: a folder written otherwise is read in full again.
    return known && folderLength == std::strlen(folder) && std::memcmp(path, folder, folderLength) == 0;
}

bool IdentityReader::ReadInFull(HANDLE file, const char* path, FileIdentity* identity) {
    const char* name = std::strrchr(path, '\\');
    const size_t folderLength = name ? static_cast<size_t>(name - path) : 0;
    if (!ReadIdentity(file, identity)) return false;
    // A folder whose path does not fit is not remembered: its files are read in full.
    known = folderLength < sizeof folder;
    if (known) {
        std::memcpy(folder, path, folderLength);
        folder[folderLength] = '\0';
        volume = identity->volume;
    }
    return true;
}

bool IdentityAt(const char* path, FileIdentity* identity) {
    // Only attributes are read: this opens also a file another program holds.
    HANDLE opened = CreateFileA(path, FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FileHandle file(opened);
    return file.Valid() && ReadIdentity(file.Get(), identity);
}

bool SettleLastWrite(HANDLE file) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return SetFileTime(file, nullptr, nullptr, &now) != FALSE;
}

bool ReadAttributes(HANDLE file, DWORD* attributes) {
    ItemRecords records;
    if (!ReadItemRecords(file, kTimesAndAttributes, &records)) return false;
    *attributes = records.attributes;
    return true;
}

bool IsLinkHandle(HANDLE file) {
    DWORD attributes = 0;
    return !ReadAttributes(file, &attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool SetAttributesByHandle(HANDLE file, DWORD attributes) {
    BasicRecord basic = {};  // times of 0 are left as they are
    basic.fileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetInformationOf(file, kFileBasicInfo, &basic, sizeof basic);
}

bool DeleteByHandle(HANDLE file) {
    DispositionInfo disposition = {TRUE};
    return ClearReadOnly(file) && SetInformationOf(file, kFileDispositionInfo, &disposition, sizeof disposition);
}

bool RenameByHandle(HANDLE file, const char* newPath) {
    RenameInfo rename = {};
    rename.replaceIfExists = FALSE;
    int length = MultiByteToWideChar(CP_ACP, 0, newPath, -1, rename.fileName, MAX_PATH);
    if (length <= 1) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    rename.fileNameLength = static_cast<DWORD>((length - 1) * sizeof(WCHAR));
    return SetInformationOf(file, kFileRenameInfo, &rename, sizeof rename);
}

CheckedOutcome DeleteIfUnchanged(const char* path, const FileIdentity& expected) {
    FileHandle file;
    CheckedOutcome outcome = CheckedDone;
    if (!OpenExpected(path, expected, &file, &outcome)) return outcome;
    return DeleteByHandle(file.Get()) ? CheckedDone : CheckedFailed;
}

CheckedOutcome RenameIfUnchanged(const char* path, const FileIdentity& expected, const char* newPath) {
    FileHandle file;
    CheckedOutcome outcome = CheckedDone;
    if (!OpenExpected(path, expected, &file, &outcome)) return outcome;
    if (RenameByHandle(file.Get(), newPath)) return CheckedDone;
    DWORD error = GetLastError();
    // Something took the name meanwhile: left where it is, as anything else found there.
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? CheckedChanged : CheckedFailed;
}

CheckedOutcome DeleteLoggedItem(const char* path, bool folder, FolderForms* forms) {
    FileHandle item(OpenWithoutFollowing(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, forms));
    if (!item.Valid()) {
        DWORD error = GetLastError();
        return IsNothingThere(error) ? CheckedAbsent : error == kReachedThroughLink ? CheckedChanged : CheckedFailed;
    }
    DWORD attributes = 0;
    if (!ReadAttributes(item.Get(), &attributes)) return CheckedFailed;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return CheckedChanged;
    // A folder in a logged file's place, or a file in a logged folder's, is the user's.
    if (((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) return CheckedAbsent;
    // A folder that still holds anything refuses the deletion (ERROR_DIR_NOT_EMPTY).
    return DeleteByHandle(item.Get()) ? CheckedDone : CheckedFailed;
}
