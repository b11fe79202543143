// Folder access lists: built from their text, given at creation, and read back.
#include "folder_security.h"

#include <sddl.h>

namespace {

// "P": the list is protected, nothing is inherited from the parent (under C:\ the parent
// lets authenticated users modify). "OICI": files and folders made inside inherit each
// entry. FA is every right; 0x1200a9 is FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, the
// "read and execute" of the system's own dialogs.
const char kInstalledFolder[] = "O:BAG:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
const char kAdministratorsOnly[] = "O:BAG:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// Every right that adds, changes or removes something in a folder or the folder itself.
const ACCESS_MASK kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                    FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                    GENERIC_ALL | MAXIMUM_ALLOWED;

bool IsAdministratorsOrSystem(PSID sid) {
    return sid && IsValidSid(sid) && (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
                                      IsWellKnownSid(sid, WinLocalSystemSid));
}

// A changing right allowed to anyone but SYSTEM and the administrators. Entries that only
// deny, and entries of kinds this program does not know (they may allow), are judged as
// the system would: unknown allowing kinds count against.
bool LetsOthersChange(PACL list) {
    for (DWORD index = 0; index < list->AceCount; ++index) {
        void* entry = nullptr;
        if (!GetAce(list, index, &entry)) return true;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return true;
        const ACCESS_ALLOWED_ACE* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // An entry only inherited by what is made inside does not apply to the folder; it
        // still lets others change what it will hold, so it counts the same.
        if ((allowed->Mask & kChangingRights) &&
            !IsAdministratorsOrSystem(const_cast<DWORD*>(&allowed->SidStart)))
            return true;
    }
    return false;
}

}  // namespace

const char* FolderAccessText(FolderAccess access) {
    return access == InstalledFolderAccess ? kInstalledFolder : kAdministratorsOnly;
}

FolderSecurity::FolderSecurity(FolderAccess access) : attributes{sizeof attributes, nullptr, FALSE} {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorA(FolderAccessText(access), SDDL_REVISION_1, &descriptor,
                                                             nullptr))
        attributes.lpSecurityDescriptor = descriptor;
}

FolderSecurity::~FolderSecurity() {
    if (attributes.lpSecurityDescriptor) LocalFree(attributes.lpSecurityDescriptor);
}

bool CreateFolderWithAccess(const char* folder, FolderAccess access) {
    FolderSecurity security(access);
    if (!security.Attributes()) return false;  // the system's error from building it
    return CreateDirectoryA(folder, security.Attributes()) != FALSE;
}

bool OnlyAdministratorsCanChange(PSECURITY_DESCRIPTOR descriptor) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    PSID owner = nullptr;
    BOOL ownerDefaulted = FALSE;
    BOOL listPresent = FALSE;
    BOOL listDefaulted = FALSE;
    PACL list = nullptr;
    if (!descriptor || !GetSecurityDescriptorControl(descriptor, &control, &revision) ||
        !GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted) ||
        !GetSecurityDescriptorDacl(descriptor, &listPresent, &list, &listDefaulted))
        return false;
    // No list at all, or a null one, lets everyone in.
    return IsAdministratorsOrSystem(owner) && (control & SE_DACL_PROTECTED) && listPresent && list &&
           !LetsOthersChange(list);
}

bool SystemKeepsDescriptors() {
    // Wine's ntdll alone exports its version.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return !ntdll || !GetProcAddress(ntdll, "wine_get_version");
}
