// Stores bytes as a named resource of another executable (the uninstall log inside
// uninst.exe), from memory or from a file; a file is mapped, never copied into memory of
// our own.
#include "handles.h"
#include "text.h"
#include "utilities.h"

namespace {

const char kErrorCaption[] = "Erreur";
const char kSourceMissing[] = "Fichier introuvable : %s";
const char kCannotOpen[] = " On ne peut pas ouvrir le fichier ";

}  // namespace

int EmbedResourceBytes(const char* target, const char* type, const char* name,
                       const void* bytes, DWORD size) {
    HANDLE update = BeginUpdateResourceA(target, FALSE);
    if (!update) return 0;
    if (!UpdateResourceA(update, type, name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                         const_cast<void*>(bytes), size)) {
        DWORD error = GetLastError();  // the caller tells the user why
        EndUpdateResourceA(update, TRUE);  // discard: the target stays untouched
        SetLastError(error);
        return 0;
    }
    // A commit that fails has not embedded anything: that is no success.
    return EndUpdateResourceA(update, FALSE) ? 1 : 0;
}

int EmbedFileResource(HWND owner, const char* target, const char* source, const char* type,
                      const char* name) {
    FileHandle file(CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr));
    if (!file.Valid()) {
        char message[300];
        FormatText(message, sizeof message, kSourceMissing, source);
        MessageBoxA(owner, message, kErrorCaption, MB_OK);
        return 0;
    }
    DWORD size = GetFileSize(file.Get(), nullptr);
    KernelHandle mapping(CreateFileMappingA(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    MappedView view(mapping.Valid() ? MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0) : nullptr);
    if (!view.Valid()) {
        MessageBoxA(owner, kCannotOpen, kErrorCaption, MB_ICONERROR);
        return 0;
    }
    return EmbedResourceBytes(target, type, name, view.Get(), size);
}
