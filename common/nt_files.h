// ntdll's file calls (on every Windows NT) for what kernel32 offers only at a higher cost:
// the records of a handle's item read one by one, without the volume look-up that
// GetFileInformationByHandle makes each time, and a new file made by its name inside a
// folder already open.
#pragma once

#include <windows.h>

#include <cstdint>

// The times and attributes of an item, as both NtQueryInformationFile and
// SetFileInformationByHandle take them (FILE_BASIC_INFORMATION, FILE_BASIC_INFO).
struct BasicRecord {
    LARGE_INTEGER creationTime;
    LARGE_INTEGER lastAccessTime;
    LARGE_INTEGER lastWriteTime;
    LARGE_INTEGER changeTime;
    DWORD fileAttributes;
};

// The records a read asks for, to be or-ed.
enum ItemRecordKind : unsigned {
    kTimesAndAttributes = 1,  // FileBasicInformation
    kSizes = 2,               // FileStandardInformation
    kFileIndex = 4,           // FileInternalInformation
};

// What those records hold, in the form GetFileInformationByHandle gives it.
struct ItemRecords {
    DWORD attributes;
    uint64_t lastWrite;  // FILETIME, 100 ns since 1601
    uint64_t size;
    uint64_t index;
};

// Reads the records `kinds` names of the handle's item (opened with FILE_READ_ATTRIBUTES);
// false with the system's error.
bool ReadItemRecords(HANDLE item, unsigned kinds, ItemRecords* records);

// True for a name that the system takes as written inside a folder, so that a file made by
// it there is the one CreateFile would make at the folder's path and that name: no device
// name (CON, NUL.txt, COM1...), no trailing dot or space (which CreateFile drops), no
// wildcard or separator.
bool IsPlainName(const char* name);

// Creates the file `name` (a plain name) new inside the folder `folder` is open on, as
// CreateFile(CREATE_NEW) would, unshared, opened for `access`, DELETE and
// FILE_READ_ATTRIBUTES: its name is looked up in that folder alone. INVALID_HANDLE_VALUE and
// the system's error (ERROR_FILE_EXISTS for a name taken, as CreateFile gives it).
HANDLE CreateInFolder(HANDLE folder, const char* name, DWORD access);
