// ntdll's file calls, looked up by name at each use (a function-local static would bring in
// the C++ runtime's guards) with the records they read and write, as the system defines them.
#include "nt_files.h"

#include <cstring>

namespace {

// These are the information class numbers handed to NtQueryInformationFile; each matches one of
// the records below.
const int kFileBasicInformation = 4;
const int kFileStandardInformation = 5;
const int kFileInternalInformation = 6;

// Only `endOfFile` is read, but the record keeps the system's full layout so the query's size
// check passes.
struct StandardInformation {
    LARGE_INTEGER allocationSize;
    LARGE_INTEGER endOfFile;
    ULONG numberOfLinks;
    BOOLEAN deletePending;
    BOOLEAN directory;
};
struct InternalInformation {
    LARGE_INTEGER indexNumber;
};
// The union keeps the first member pointer-wide, as the system lays it out; the call's status is
// taken from its return value, not from here.
struct IoStatusBlock {
    union {
        LONG status;
        void* pointer;
    };
    ULONG_PTR information;
};
// Both lengths count bytes, not characters, and the text needs no terminator.
struct CountedText {
    USHORT length;  // bytes, without terminator
    USHORT maximumLength;
    WCHAR* buffer;
};
struct ObjectAttributes {
    ULONG length;
    HANDLE rootDirectory;
    CountedText* objectName;
    ULONG attributes;
    void* securityDescriptor;
    void* securityQualityOfService;
};
// kFileCreate makes the create fail when the name already exists, and kObjectCaseInsensitive
// compares names without regard to case.
const ULONG kObjectCaseInsensitive = 0x40;
const ULONG kFileCreate = 2;  // a new file only
const ULONG kFileSynchronousIoNonAlert = 0x20;
const ULONG kFileNonDirectoryFile = 0x40;
const LONG kStatusObjectNameCollision = static_cast<LONG>(0xC0000035);

using QueryInformationFunction = LONG(WINAPI*)(HANDLE, IoStatusBlock*, void*, ULONG, int);
using CreateFunction = LONG(WINAPI*)(HANDLE*, ACCESS_MASK, ObjectAttributes*, IoStatusBlock*, LARGE_INTEGER*, ULONG,
                                     ULONG, ULONG, ULONG, void*, ULONG);
using StatusToErrorFunction = ULONG(WINAPI*)(LONG);

// Nothing is cached, so every call repeats the lookup; the result is null when ntdll does not
// export `name`.
void* NtFunction(const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name));
}

// False, with the system's error for `status`, when it is a failure's.
bool Succeeded(LONG status) {
    // Any status with its top bit set fails, warnings as well as errors; ERROR_GEN_FAILURE stands
    // in when the conversion function is not found.
    if (status >= 0) return true;
    auto toError = reinterpret_cast<StatusToErrorFunction>(NtFunction("RtlNtStatusToDosError"));
    SetLastError(toError ? toError(status) : ERROR_GEN_FAILURE);
    return false;
}

// `size` must be the size of the record that matches `kind`, or the query fails.
bool QueryInformationOf(HANDLE item, int kind, void* information, ULONG size) {
    auto query = reinterpret_cast<QueryInformationFunction>(NtFunction("NtQueryInformationFile"));
    if (!query) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    IoStatusBlock io = {};
    return Succeeded(query(item, &io, information, size, kind));
}

// The base is the part before the first dot or space, so "con.txt" and "Aux " both count as
// devices; a base of 8 or more characters can match none of them.
bool IsDeviceName(const char* name) {
    char base[8] = "";
    const size_t baseLength = std::strcspn(name, ". ");
    if (baseLength >= sizeof base) return false;
    std::memcpy(base, name, baseLength);
    base[baseLength] = '\0';
    CharUpperBuffA(base, static_cast<DWORD>(baseLength));
    const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* device : kDevices)
        if (std::strcmp(base, device) == 0) return true;
    // COM and LPT with any fourth character: digits and the superscripts the system counts.
    return baseLength == 4 && (std::strncmp(base, "COM", 3) == 0 || std::strncmp(base, "LPT", 3) == 0);
}

}  // namespace

// Only the record groups named in `kinds` are queried, in a fixed order; the first failure returns
// false and leaves the groups already read filled in.
bool ReadItemRecords(HANDLE item, unsigned kinds, ItemRecords* records) {
    if (kinds & kTimesAndAttributes) {
        BasicRecord basic;
        if (!QueryInformationOf(item, kFileBasicInformation, &basic, sizeof basic)) return false;
        records->attributes = basic.fileAttributes;
        records->lastWrite = static_cast<uint64_t>(basic.lastWriteTime.QuadPart);
    }
    if (kinds & kSizes) {
        StandardInformation standard;
        if (!QueryInformationOf(item, kFileStandardInformation, &standard, sizeof standard)) return false;
        records->size = static_cast<uint64_t>(standard.endOfFile.QuadPart);
    }
    if (kinds & kFileIndex) {
        InternalInformation internal;
        if (!QueryInformationOf(item, kFileInternalInformation, &internal, sizeof internal)) return false;
        records->index = static_cast<uint64_t>(internal.indexNumber.QuadPart);
    }
    return true;
}

bool IsPlainName(const char* name) {
    const size_t length = std::strlen(name);
    // A trailing dot or space is rejected, as the system would strip it and open a different name.
    if (length == 0 || length >= MAX_PATH || name[length - 1] == '.' || name[length - 1] == ' ') return false;
    for (const char* c = name; *c; ++c)
        if (static_cast<unsigned char>(*c) < 32 || std::strchr("<>:\"/\\|?*", *c)) return false;
    return !IsDeviceName(name);
}

// The file is created relative to the `folder` handle rather than by path, and the new handle also
// carries DELETE.
HANDLE CreateInFolder(HANDLE folder, const char* name, DWORD access) {
    auto create = reinterpret_cast<CreateFunction>(NtFunction("NtCreateFile"));
    WCHAR wide[MAX_PATH];
    const int length = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH);
    // A length of 0 means the conversion failed, for example because the name needs more than
    // MAX_PATH characters; a length of 1 means the name was empty.
    if (!create || length <= 1) {
        SetLastError(create ? ERROR_FILENAME_EXCED_RANGE : ERROR_CALL_NOT_IMPLEMENTED);
        return INVALID_HANDLE_VALUE;
    }
    // The counted length leaves out the terminator, so "a.txt", converted to 6 characters, gives
    // 10 bytes.
    const USHORT bytes = static_cast<USHORT>((length - 1) * sizeof(WCHAR));
    CountedText text = {bytes, bytes, wide};
    ObjectAttributes attributes = {sizeof attributes, folder, &text, kObjectCaseInsensitive, nullptr, nullptr};
    IoStatusBlock io = {};
    HANDLE file = nullptr;
    // What CreateFile asks for a new file: SYNCHRONIZE and FILE_READ_ATTRIBUTES beside the
    // access, the folder's inherited security.
    const LONG status = create(&file, access | DELETE | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &io,
                               nullptr, FILE_ATTRIBUTE_NORMAL, 0, kFileCreate,
                               kFileNonDirectoryFile | kFileSynchronousIoNonAlert, nullptr, 0);
    // An existing name is reported as ERROR_FILE_EXISTS here rather than through the status
    // conversion.
    if (status == kStatusObjectNameCollision) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    return Succeeded(status) ? file : INVALID_HANDLE_VALUE;
}
