#!/usr/bin/env python3
"""The machine's own yardstick: writes a payload's files natively, without Wine, into the
same file system the programs write into, with one open, write and close per file, from
bytes read into memory before the timer starts. Its spread over a run is the machine's
own (the host's, on a virtual machine): a program cannot be steadier than it.

    yardstick.py <files.txt> <destination folder>      prints "seconds <s>"
"""
import os
import sys
import time


def entries(list_path):
    for line in open(list_path, encoding="utf-8"):
        fields = line.rstrip("\r\n").split("\t")
        if len(fields) == 4:
            source, folder, name, size = fields
            # The list names its sources for Windows programs: Z:\ is the Linux root.
            yield source[2:].replace("\\", "/"), folder.replace("\\", "/"), name, int(size)


def main():
    listed = list(entries(sys.argv[1]))
    data = []
    for source, _, _, size in listed:
        with open(source, "rb") as f:
            data.append(f.read(size))
    root = sys.argv[2]
    start = time.perf_counter()
    os.makedirs(root, exist_ok=True)
    made = ""
    for (_, folder, name, _), content in zip(listed, data):
        target = os.path.join(root, folder) if folder else root
        if folder and folder != made:
            os.makedirs(target, exist_ok=True)
            made = folder
        fd = os.open(os.path.join(target, name), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        view = memoryview(content)
        while view:
            view = view[os.write(fd, view):]
        os.close(fd)
    print("seconds %.4f" % (time.perf_counter() - start))


if __name__ == "__main__":
    main()
