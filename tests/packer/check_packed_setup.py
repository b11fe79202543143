#!/usr/bin/python3
"""Checks a packed setup.exe against the PE rules the Windows loader and signing tools
enforce, with python3-pefile (an independent reader): no pefile warnings, contiguous
sections, aligned raw data, the resource section on a 4096-byte file offset, consistent
sizes and data directories, the resource directory's order and upper-case names, the
image checksum, the resource section's flags (read-only), and a certificate (if any) at
the end of the file outside every section.

    check_packed_setup.py SETUP.EXE      prints "ok" or one line per broken rule, exit 1"""
import array
import sys

import pefile

SCN_CNT_INITIALIZED_DATA = 0x40
# Initialized data, readable: Windows charges a writable image section against the commit
# limit each time the image is mapped, and resources are never written.
RESOURCE_SECTION_FLAGS = 0x40000040


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def check_layout(pe, size, problems):
    oh = pe.OPTIONAL_HEADER
    fa, sa = oh.FileAlignment, oh.SectionAlignment
    if oh.SizeOfHeaders % fa:
        problems.append("SizeOfHeaders is not a multiple of FileAlignment")
    expected_va = align(oh.SizeOfHeaders, sa)
    last_raw_end = oh.SizeOfHeaders
    initialized = 0
    for s in pe.sections:
        name = s.Name.rstrip(b"\0").decode()
        if s.VirtualAddress != expected_va:
            problems.append(f"{name}: VirtualAddress {s.VirtualAddress:#x}, expected {expected_va:#x}")
        expected_va = s.VirtualAddress + align(s.Misc_VirtualSize or s.SizeOfRawData, sa)
        if s.SizeOfRawData:
            if s.PointerToRawData % fa or s.SizeOfRawData % fa:
                problems.append(f"{name}: raw data not aligned to FileAlignment")
            if s.PointerToRawData < last_raw_end:
                problems.append(f"{name}: raw data overlaps what precedes it")
            if s.PointerToRawData + s.SizeOfRawData > size:
                problems.append(f"{name}: raw data runs past the end of the file")
            last_raw_end = s.PointerToRawData + s.SizeOfRawData
        if s.Characteristics & SCN_CNT_INITIALIZED_DATA:
            initialized += s.SizeOfRawData
    if oh.SizeOfImage != expected_va:
        problems.append(f"SizeOfImage {oh.SizeOfImage:#x}, expected {expected_va:#x}")
    if oh.SizeOfInitializedData != initialized:
        problems.append(f"SizeOfInitializedData {oh.SizeOfInitializedData:#x}, expected {initialized:#x}")
    return last_raw_end


def section_named(pe, name):
    for s in pe.sections:
        if s.Name.rstrip(b"\0") == name:
            return s
    return None


def check_directories(pe, size, raw_end, problems):
    dirs = pe.OPTIONAL_HEADER.DATA_DIRECTORY
    rsrc, reloc = section_named(pe, b".rsrc"), section_named(pe, b".reloc")
    res = dirs[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]]
    if not rsrc or res.VirtualAddress != rsrc.VirtualAddress or res.Size > rsrc.Misc_VirtualSize:
        problems.append("the resource directory does not match the .rsrc section")
    if rsrc and rsrc.Characteristics != RESOURCE_SECTION_FLAGS:
        problems.append(f".rsrc characteristics {rsrc.Characteristics:#x}, expected {RESOURCE_SECTION_FLAGS:#x}")
    if rsrc and rsrc.PointerToRawData % 4096:
        problems.append(f".rsrc at file offset {rsrc.PointerToRawData:#x}, not a multiple of 4096")
    rel = dirs[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    if reloc and (rel.VirtualAddress != reloc.VirtualAddress or rel.Size > reloc.Misc_VirtualSize):
        problems.append("the relocation directory does not match the .reloc section")
    sec = dirs[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
    if sec.VirtualAddress or sec.Size:
        # A file offset, not an RVA: the certificate sits at the end, outside every section.
        if sec.VirtualAddress < raw_end or sec.VirtualAddress + sec.Size != size or sec.VirtualAddress % 8:
            problems.append("the certificate table is not at the end of the file after every section")
    return rsrc


def entry_key(entry):
    return (0, str(entry.name)) if entry.name is not None else (1, entry.id)


def check_resource_level(directory, path, rsrc, problems, depth):
    entries = directory.entries
    keys = [entry_key(e) for e in entries]
    named = [k for k in keys if k[0] == 0]
    if keys != sorted(keys) or len(set(keys)) != len(keys):
        problems.append(f"resource directory {path or '/'}: entries not in Windows' order: {keys}")
    if directory.struct.NumberOfNamedEntries != len(named):
        problems.append(f"resource directory {path or '/'}: wrong count of named entries")
    for name in named:
        if name[1] != name[1].upper():
            problems.append(f"resource name {name[1]!r} is not upper-case")
    for e in entries:
        label = f"{path}/{e.name if e.name is not None else e.id}"
        if depth < 3:
            if not hasattr(e, "directory"):
                problems.append(f"{label}: a data entry above the language level")
                continue
            check_resource_level(e.directory, label, rsrc, problems, depth + 1)
        else:
            data = e.data.struct
            if data.OffsetToData < rsrc.VirtualAddress or \
               data.OffsetToData + data.Size > rsrc.VirtualAddress + rsrc.Misc_VirtualSize:
                problems.append(f"{label}: data outside the resource section")


def image_checksum(path, field_offset):
    """CheckSumMappedFile's sum, in C-speed chunks (pefile's own loop takes minutes on a
    gigabyte): 16-bit words with end-around carry, the field itself as zero, plus the length."""
    total, length = 0, 0
    with open(path, "rb") as f:
        while True:
            chunk = f.read(64 << 20)
            if not chunk:
                break
            if length <= field_offset < length + len(chunk):
                at = field_offset - length
                chunk = chunk[:at] + b"\0\0\0\0" + chunk[at + 4:]
            length += len(chunk)
            if len(chunk) % 2:
                chunk += b"\0"
            total += sum(array.array("H", chunk))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return total + length


def main():
    path = sys.argv[1]
    # Headers, sections and every data directory; fast_load only skips pefile's count of
    # byte values, whose warning speaks of content, not structure (a description of 10,000
    # rows is mostly the zeros of its fixed slots), and takes minutes on a gigabyte.
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories()
    size = len(pe.__data__)
    # A payload over 256 MiB makes a section and the addresses behind it larger than pefile
    # finds usual; the layout checks below hold those sizes to the loader's rules instead.
    large = ("VirtualSize is extremely large > 256MiB", "VirtualAddress is beyond 0x10000000")
    problems = [f"pefile warning: {w}" for w in pe.get_warnings()
                if not (size > (256 << 20) and any(text in w for text in large))]
    raw_end = check_layout(pe, size, problems)
    rsrc = check_directories(pe, size, raw_end, problems)
    if rsrc is not None and hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        check_resource_level(pe.DIRECTORY_ENTRY_RESOURCE, "", rsrc, problems, 1)
    else:
        problems.append("no resource directory")
    field = pe.OPTIONAL_HEADER.get_file_offset() + 64
    expected = image_checksum(path, field)
    if pe.OPTIONAL_HEADER.CheckSum != expected:
        problems.append(f"CheckSum {pe.OPTIONAL_HEADER.CheckSum:#x}, expected {expected:#x}")
    if size < (64 << 20) and not pe.verify_checksum():  # pefile's own sum agrees
        problems.append(f"pefile's checksum {pe.generate_checksum():#x} differs")
    print("\n".join(problems) if problems else "ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
