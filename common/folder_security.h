// The access lists of the folders the programs make, given when each folder is created
// (never patched afterwards: between a creation and a patch a user could open the folder
// or put something in it), and the look that tells whether a folder found already there
// is one only administrators can change.
#pragma once

#include <windows.h>

enum FolderAccess {
    // The installation's folders, as Program Files' own: SYSTEM and the administrators in
    // full, the users reading and running; owned by the administrators; inherited by all
    // that is made inside.
    InstalledFolderAccess,
    // The journals' folder and the removal's batch folder: SYSTEM and the administrators
    // only, owned by the administrators.
    AdministratorsOnlyAccess,
};

// The list's text in the security descriptor definition language.
const char* FolderAccessText(FolderAccess access);

// A security descriptor built from one of the lists, for a creation's SECURITY_ATTRIBUTES.
class FolderSecurity {
public:
    explicit FolderSecurity(FolderAccess access);
    ~FolderSecurity();
    FolderSecurity(const FolderSecurity&) = delete;
    FolderSecurity& operator=(const FolderSecurity&) = delete;

    // Null when it could not be built: nothing may be created then.
    SECURITY_ATTRIBUTES* Attributes() { return attributes.lpSecurityDescriptor ? &attributes : nullptr; }

private:
    SECURITY_ATTRIBUTES attributes;
};

// Creates `folder` with `access`, given at the creation; false with the system's error
// (ERROR_ALREADY_EXISTS for a folder that was there: it keeps its own list).
bool CreateFolderWithAccess(const char* folder, FolderAccess access);

// True when a folder's descriptor (owner and list, as read back) leaves it to the
// administrators alone: owned by the administrators or SYSTEM, its list protected from
// what its parent lets in, and no one else allowed to add, change or delete anything in it.
bool OnlyAdministratorsCanChange(PSECURITY_DESCRIPTOR descriptor);

// False under Wine, which keeps no descriptor a program sets: what it reads back is made
// from the Unix owner and mode bits (owned by the Unix user's own SID, an unprotected list
// of SYSTEM, that user, and everyone reading where the mode lets others read), true of
// every folder and of none. A folder's descriptor is judged only where the system keeps
// them; the link checks hold everywhere.
bool SystemKeepsDescriptors();
