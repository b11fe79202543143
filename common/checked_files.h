// File operations made on a handle to the very thing they mean: opened without following
// a link at the last part of the path, identified, and then deleted or renamed through
// that same handle, so that nothing put at the path between the look and the act is
// touched. The undo of a run and the removal use these, and only these, on what a run made.
#pragma once

#include <windows.h>

#include "file_identity.h"
#include "handles.h"

// The error an open gives when the item was reached through a link on the way (a junction,
// a mount point or a symbolic link standing for one of the path's folders).
const DWORD kReachedThroughLink = ERROR_CANT_RESOLVE_FILENAME;

// The full long forms of the folders of paths checked one after another, mostly in the same
// folders (a copy, a removal): a folder's long form is looked up part by part (under Wine
// some ten system calls a part), so it is remembered for the last folder. A path found
// otherwise (its name not the item's long name, a folder renamed meanwhile) is looked up in
// full again: remembering never makes a check pass that would fail.
class FolderForms {
public:
    // `path` with its folder's remembered long form; false when it cannot be formed so.
    bool ExpectedPath(const char* path, char* expected, DWORD size);

private:
    bool known = false;
    char folder[MAX_PATH] = "";      // the folder's full path, as the paths give it
    char longFolder[MAX_PATH] = "";  // and its long form
};

// Opens an existing file or folder for `access`, sharing only reading: while it is held no
// one writes it, renames it or deletes it. A link (symbolic link, junction, mount point)
// at the last part is opened itself, never followed; one on the way makes the open fail
// with kReachedThroughLink (the handle is closed, nothing was touched).
// INVALID_HANDLE_VALUE and the system's error when it cannot be opened.
HANDLE OpenWithoutFollowing(const char* path, DWORD access, FolderForms* forms = nullptr);

// True when the handle's item was reached by `path` itself: its final path, every link on
// the way resolved by the system, is the path's own full long form. On a system that cannot
// tell (before Windows Vista) every handle passes.
bool ReachedByItsOwnPath(HANDLE file, const char* path, FolderForms* forms = nullptr);

// Creates a new file at `path` (never opening one that is there, a link included), opened
// for `access` and DELETE, unshared, and checks that it was made at the path's own place:
// one made through a link on the way is deleted again through the handle, and the
// creation fails with kReachedThroughLink. INVALID_HANDLE_VALUE and the system's error
// when it cannot be made. `forms`, when given, remembers the folders' long forms.
HANDLE CreateNewWithoutFollowing(const char* path, DWORD access, FolderForms* forms = nullptr);

// Creates the new files of a copy, one after another, most in the same folders, as
// CreateNewWithoutFollowing does but without looking each whole path up again: the folder
// of a file is opened once, checked reached by its own path, and held without sharing its
// deletion, so that it is neither renamed nor removed while held; each file is created by
// its name inside that very folder, so no link put on the way since can take it elsewhere.
// A name the system reads otherwise than written (a device name, a trailing dot) is made by
// its path with CreateNewWithoutFollowing. Release lets the folder go: the copy's end.
class NewFileMaker {
public:
    NewFileMaker() = default;
    NewFileMaker(const NewFileMaker&) = delete;
    NewFileMaker& operator=(const NewFileMaker&) = delete;
    HANDLE Create(const char* path, DWORD access);
    void Release();

private:
    bool Hold(const char* path, size_t folderLength);

    FileHandle folder;
    char held[MAX_PATH] = "";
    FolderForms forms;
};

// Creates the folder `path` with `security` (null: the parent's inherited list), and
// checks the same way that it was made at the path's own place; one made through a link
// on the way is removed again, and the creation fails with kReachedThroughLink.
bool CreateFolderWithoutFollowing(const char* path, SECURITY_ATTRIBUTES* security);

// Deletes what is at `path` (a file, or an empty folder) through a handle opened without
// following, when it was reached by the path itself; false with the system's error
// (kReachedThroughLink for a link on the way: nothing is deleted then).
bool DeleteWithoutFollowing(const char* path);

bool ReadIdentity(HANDLE file, FileIdentity* identity);
// The identity of the handle's file when its volume's serial number is known already: the
// same values ReadIdentity gives, without the volume's look-up (most of its cost).
bool ReadIdentityOnVolume(HANDLE file, uint32_t volume, FileIdentity* identity);

// The identity of a file still open as `file` since its identity `making` was read (while
// it was new): the same volume and index, its size and last write read anew.
bool ReadWrittenIdentity(HANDLE file, const FileIdentity& making, FileIdentity* identity);

// Reads the identities of files made one after another, mostly in the same folders: the
// volume's serial number is read with the first file of a folder and taken as known for the
// next files of that folder. Only for handles to files reached by their own path (made or
// opened by the functions above): a file directly in a folder, reached through no link, is
// on that folder's volume. Were the folder replaced meanwhile by one on another volume, the
// record would only hold a serial that the file's never matches: it would be left, never
// taken for another.
class IdentityReader {
public:
    bool Read(HANDLE file, const char* path, FileIdentity* identity);
    // The identity of a file just created new, still empty, as its record holds it: its
    // volume and index, size and last-write time 0 (only the volume and index are compared).
    bool ReadNew(HANDLE file, const char* path, FileIdentity* identity);

private:
    bool KnowsFolderOf(const char* path) const;
    bool ReadInFull(HANDLE file, const char* path, FileIdentity* identity);

    bool known = false;
    char folder[MAX_PATH] = "";
    uint32_t volume = 0;
};

// The identity of what is at `path` now; false when nothing is there or it cannot be read.
bool IdentityAt(const char* path, FileIdentity* identity);

// Sets the last-write time of a file just written through `file` (opened for writing) to
// now, before its identity is read through the same handle: a time set explicitly is not
// moved again by the close, as a time the file system keeps itself may be.
bool SettleLastWrite(HANDLE file);

// The attributes (FILE_ATTRIBUTE_*) of the handle's item.
bool ReadAttributes(HANDLE file, DWORD* attributes);

// True when the handle's item is a link of any kind (a reparse point), which is never
// taken for the file or folder a run made.
bool IsLinkHandle(HANDLE file);

// Removes the folder at `path` when it is empty, through a handle opened without
// following: never a link, a file, or a folder reached through a link on the way.
bool RemoveEmptyFolderWithoutFollowing(const char* path);

// Sets the attributes of the handle's item (opened with FILE_WRITE_ATTRIBUTES), its times
// left as they are.
bool SetAttributesByHandle(HANDLE file, DWORD attributes);

// Deletes the handle's item (opened with DELETE), a read-only one included; it goes when
// the last handle to it closes.
bool DeleteByHandle(HANDLE file);
// Renames the handle's item (opened with DELETE) to `newPath`, on the same volume; an item
// at `newPath` is never replaced.
bool RenameByHandle(HANDLE file, const char* newPath);

// What a checked act found.
enum CheckedOutcome {
    CheckedDone,     // the act was made
    CheckedAbsent,   // nothing at the path: nothing to do
    CheckedChanged,  // something else is there (another file, a changed one, a link): left as is
    CheckedFailed,   // it is the expected thing, but the act failed (held open, access denied)
};

// Deletes the file at `path` only while it is still `expected`.
CheckedOutcome DeleteIfUnchanged(const char* path, const FileIdentity& expected);
// Renames the file at `path` to `newPath` only while it is still `expected` and nothing
// is at `newPath`.
CheckedOutcome RenameIfUnchanged(const char* path, const FileIdentity& expected, const char* newPath);

// Deletes the logged item at `path` when it is what the log says and was reached by its own
// path: a file (`folder` false) or an empty folder (`folder` true), never a link in its
// place and never anything reached through one. For a removal, whose log holds paths and
// not identities. CheckedChanged: a link there or on the way; CheckedAbsent: nothing there,
// or a folder where a file was logged or the other way round (the user's, left as is);
// CheckedFailed: refused (held open, access denied, a folder not empty).
CheckedOutcome DeleteLoggedItem(const char* path, bool folder, FolderForms* forms = nullptr);
