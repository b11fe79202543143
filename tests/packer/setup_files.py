#!/usr/bin/python3
"""Source trees for the packed-setup table, made and compared natively (fast, and
independent of the programs under test).

    setup_files.py make KIND FOLDER [BYTES]   KIND: zero, one, many, largest
    setup_files.py same SOURCE INSTALLED       prints "same" or the first difference"""
import hashlib
import os
import sys


def pattern(size, seed):
    block = bytes((i * 131 + seed * 7 + i // 251) % 256 for i in range(65536))
    return (block * (size // len(block) + 1))[:size]


def write(folder, relative, data):
    path = os.path.join(folder, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def make(kind, folder, total):
    write(folder, "programme.exe", b"M" if kind != "one" else pattern(70001, 1))
    if kind == "zero":
        for name in ("vide.txt", "aussi vide.ini", "doc/vide.dat"):
            write(folder, name, b"")
    elif kind == "many":
        for i in range(9999):
            write(folder, f"donnees/d{i % 10}/f{i:04d}.txt", pattern(37 + i % 50, i))
    elif kind == "largest":
        # Blocks of 1 MiB, each stamped with its number, so a misplaced block shows.
        left, number = total - 1, 0
        path = os.path.join(folder, "gros.bin")
        block = pattern(1 << 20, 3)
        with open(path, "wb") as f:
            while left > 0:
                chunk = min(left, 1 << 20)
                f.write((number.to_bytes(4, "little") + block[4:])[:chunk])
                left -= chunk
                number += 1


def digests(root):
    result = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            h = hashlib.sha1()
            with open(path, "rb") as f:
                for chunk in iter(lambda: f.read(1 << 20), b""):
                    h.update(chunk)
            result[os.path.relpath(path, root).lower()] = h.hexdigest()
    return result


def main():
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else 0)
        print("made")
    else:
        source, installed = digests(sys.argv[2]), digests(sys.argv[3])
        installed.pop("uninst.exe", None)
        if source == installed:
            print(f"same {len(source)} files")
        else:
            missing = sorted(set(source) - set(installed))[:3]
            extra = sorted(set(installed) - set(source))[:3]
            changed = sorted(k for k in source if k in installed and source[k] != installed[k])[:3]
            print(f"differ: missing {missing} extra {extra} changed {changed}")


if __name__ == "__main__":
    main()
