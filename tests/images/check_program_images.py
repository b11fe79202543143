#!/usr/bin/python3
"""What Windows reads from the built setup.exe and uninst.exe before their first line runs,
read back with python3-pefile (an independent reader of the images):

- every DLL of the import table is a KnownDLL, which Windows always takes from the system
  folder; any other name would be looked for in the program's own folder first (the user's
  Downloads, for an elevated setup), before the entry point could restrict the search;
- the Terminal-Server-aware flag, without which a Remote Desktop Session Host hands the
  program a per-user Windows folder;
- no C++ exception runtime: the programs never throw, and that runtime (its terminate
  handler and name demangler, about 170 KB) comes in through one guarded static or one
  allocation function of the library, more than doubling the download;
- uninst.exe within 56 KiB (52,224 bytes when this limit was set): every setup.exe carries
  it. Beside the removal and its messages it holds the setup's own undo, which takes a
  setup run that died back (the journal's reader, its segment digests and the checked
  replay, the uninstall key's values put back only while they hold what the run wrote),
  the removal through checked handles, and the end of the removal run from a copy of
  itself in an administrators-only folder, so that no deletion follows a link a user put
  in its way.

Prints "ok", or one line per fault and exits 1."""
import os
import sys

import pefile

# Windows 7's KnownDLLs (HKLM\System\CurrentControlSet\Control\Session Manager\KnownDLLs);
# later versions keep these. comctl32 is not one: its version 6 comes from the side-by-side
# store, loaded at run time.
KNOWN_DLLS = {
    "advapi32", "clbcatq", "comdlg32", "difxapi", "gdi32", "iertutil", "imagehlp", "imm32",
    "kernel32", "lpk", "msctf", "msvcrt", "normaliz", "nsi", "ole32", "oleaut32", "psapi",
    "rpcrt4", "sechost", "setupapi", "shell32", "shlwapi", "url", "urlmon", "user32", "usp10",
    "wininet", "wldap32", "ws2_32",
}
TERMINAL_SERVER_AWARE = 0x8000
# Texts of the exception runtime's terminate handler.
EXCEPTION_RUNTIME_MARKS = (b"terminate called after throwing", b"std::bad_exception")
# Largest image in bytes, by file name.
SIZE_LIMITS = {"uninst.exe": 56 * 1024}


def faults(path):
    pe = pefile.PE(path)
    found = []
    imports = getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])
    delayed = getattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT", [])
    for entry in list(imports) + list(delayed):
        name = entry.dll.decode("ascii").lower()
        if name.endswith(".dll"):
            name = name[:-4]
        if name not in KNOWN_DLLS:
            found.append(f"{path}: imports {entry.dll.decode('ascii')}, which is no KnownDLL")
    if not imports:
        found.append(f"{path}: no import table read")
    if not pe.OPTIONAL_HEADER.DllCharacteristics & TERMINAL_SERVER_AWARE:
        found.append(f"{path}: not marked Terminal-Server-aware")
    image = open(path, "rb").read()
    for mark in EXCEPTION_RUNTIME_MARKS:
        if mark in image:
            found.append(f"{path}: carries the C++ exception runtime ({mark.decode()!r})")
    limit = SIZE_LIMITS.get(os.path.basename(path).lower())
    if limit is not None and len(image) > limit:
        found.append(f"{path}: {len(image):,} bytes, over its {limit:,}")
    return found


def main(paths):
    found = [fault for path in paths for fault in faults(path)]
    print("\n".join(found) if found else "ok")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
