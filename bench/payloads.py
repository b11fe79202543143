#!/usr/bin/env python3
"""Writes the benchmark's deterministic payloads and, for each, the inputs every contender
needs: the packer's project file, the peer's NSIS script and the limit program's list.

    payloads.py <output folder> <windows path of that folder> [--quick]

A payload is regenerated only when its parameters changed (stamp file)."""
import os
import random
import sys

MIB = 1024 * 1024


def large_sizes(count, total):
    # Unequal sizes with an exact total: weights 1..count scaled, the rest on the last file.
    weights = [(i * 7919) % 13 + 4 for i in range(count)]
    sizes = [total * w // sum(weights) for w in weights]
    sizes[-1] += total - sum(sizes)
    return sizes


def small_layout(count, seed):
    rng = random.Random(seed)
    folders = ["", "bin", "data", "data\\images", "doc", "lib\\modules"]
    # Grouped by folder, as an application's tree is packed.
    return [(f"f{i:05d}.dat", folders[i * len(folders) // count], rng.randint(1024, 8192))
            for i in range(count)]


def payload_specs(quick):
    large_total = 32 * MIB if quick else 256 * MIB
    many, few = (1000, 100) if quick else (10000, 1000)
    large = [(f"grand{i:02d}.bin", "" if i % 4 else "donnees", size)
             for i, size in enumerate(large_sizes(20, large_total))]
    return {"large": large, "small": small_layout(many, 1), "small1k": small_layout(few, 2)}


def write_files(folder, files, seed):
    rng = random.Random(seed)
    pool = bytes(rng.choice(b"abcdefghij \n") for _ in range(65536))
    for name, sub, size in files:
        target = os.path.join(folder, "source", sub.replace("\\", "/"))
        os.makedirs(target, exist_ok=True)
        # Half random bytes, half text-like runs: compresses, but never to nothing.
        half = size // 2
        start = rng.randrange(len(pool) // 2)
        text = pool[start:]
        body = rng.randbytes(size - half) + (text * (half // len(text) + 1))[:half]
        with open(os.path.join(target, name), "wb") as out:
            out.write(body)


def source_path(win_folder, name, sub):
    return win_folder + "\\source\\" + (sub + "\\" if sub else "") + name


def write_inputs(folder, win_folder, key, files):
    with open(os.path.join(folder, "bench.project"), "w", encoding="cp1252", newline="\r\n") as p:
        p.write(f"AppName = Bench_{key}\nDisplayName = Bench {key}\nBaseFolder = C:\\bench\n"
                f"SubFolder = ours\nGroupName = Bench\nFolderEditable = yes\nNoShortcuts = yes\n"
                "GroupEditable = no\nShowMenuChoices = no\nSpareOption = no\n"
                "ClosingString = Fin\n")
        for name, sub, _ in files:
            p.write(f"File = source\\{(sub + chr(92)) if sub else ''}{name}"
                    f"{(' | ' + sub) if sub else ''}\n")
    # The limit program's list: source, sub-folder, name, size (tab separated).
    with open(os.path.join(folder, "files.txt"), "w", newline="\r\n") as l:
        for name, sub, size in files:
            l.write(f"{source_path(win_folder, name, sub)}\t{sub}\t{name}\t{size}\n")
    # The plain copy's list: the same files in table order, relative Linux paths.
    with open(os.path.join(folder, "copy.lst"), "w") as c:
        for name, sub, _ in files:
            c.write(f"source/{sub.replace(chr(92), '/') + '/' if sub else ''}{name}\n")
    with open(os.path.join(folder, "peer.nsi"), "w") as n:
        n.write('SetCompress off\nName "Bench"\nOutFile "peer.exe"\nInstallDir "C:\\bench\\nsis"\n'
                'RequestExecutionLevel user\nSilentInstall silent\nSection\n')
        current = None
        for name, sub, _ in files:
            if sub != current:
                n.write(f'SetOutPath "$INSTDIR{(chr(92) + sub) if sub else ""}"\n')
                current = sub
            n.write(f'File "source/{sub.replace(chr(92), "/") + "/" if sub else ""}{name}"\n')
        n.write("SectionEnd\n")


def main():
    out, win_out = sys.argv[1], sys.argv[2]
    quick = "--quick" in sys.argv
    for key, files in payload_specs(quick).items():
        folder = os.path.join(out, key)
        stamp = os.path.join(folder, "stamp")
        wanted = f"{len(files)} {sum(f[2] for f in files)} v2"
        if os.path.exists(stamp) and open(stamp).read() == wanted:
            continue
        os.makedirs(folder, exist_ok=True)
        os.system(f"rm -rf '{folder}/source'")
        write_files(folder, files, {"large": 11, "small": 12, "small1k": 13}[key])
        write_inputs(folder, win_out + "\\" + key, key, files)
        with open(stamp, "w") as s:
            s.write(wanted)
        print(f"payload {key}: {len(files)} files, {sum(f[2] for f in files)} bytes", flush=True)


if __name__ == "__main__":
    main()
