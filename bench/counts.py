#!/usr/bin/env python3
"""The benchmark's work counts, from the kernel's own records of a run: the system calls
each process made, by kind, and the bytes its file reads and writes moved (an strace log,
`strace -f -y`), and its page faults and context switches (`perf script` of a
`perf record -c 1` of those two software events: every event is one sample).

    counts.py strace <log> <payload> <program>[=<label>]...
    counts.py perf <script output> <payload> <program>[=<label>]...
    counts.py server <server's strace log> <programs' strace log> <payload> <program>[=<label>]...

The third form gives the Wine server's share of each listed program ("server_<label>"):
the server's calls while it served that program's requests.

Each prints "count_<label>_<kind> <payload> <value>" lines (the raw results' format) for
the processes whose program name (a Wine program's .exe, the last one it ran) is listed,
their threads added together; a program that ran more than once is summed. A program
"*" stands for every process of the log."""
import re
import sys
from collections import defaultdict

# What a system call is for, by name; the reads and writes on pipes and sockets are the
# Wine server's requests and replies, told apart from file I/O by the descriptor's target.
OPENS = {"open", "openat", "openat2", "creat"}
CLOSES = {"close", "close_range"}
ATTRIBUTES = {"stat", "lstat", "fstat", "stat64", "lstat64", "fstat64", "newfstatat", "fstatat64",
              "statx", "access", "faccessat", "faccessat2", "readlink", "readlinkat", "getxattr",
              "lgetxattr", "fgetxattr", "statfs", "fstatfs", "statfs64", "fstatfs64"}
DIRECTORY_READS = {"getdents", "getdents64"}
WAITS = {"futex", "futex_time64", "poll", "ppoll", "ppoll_time64", "select", "_newselect",
         "pselect6", "pselect6_time64", "epoll_wait", "epoll_pwait", "epoll_pwait2", "nanosleep",
         "clock_nanosleep", "clock_nanosleep_time64", "wait4", "waitid", "sched_yield",
         "rt_sigtimedwait", "rt_sigtimedwait_time64", "rt_sigsuspend"}
READS = {"read", "pread64", "readv", "preadv", "preadv2", "recvmsg", "recvfrom", "recvmmsg"}
WRITES = {"write", "pwrite64", "writev", "pwritev", "pwritev2", "sendmsg", "sendto", "sendmmsg"}
KINDS = ("opens", "writes", "reads", "closes", "attributes", "directory_reads", "server_io",
         "waits", "rest")

CALL = re.compile(r"^(\d+) +(?:<\.\.\. (\w+) resumed>|(\w+)\()(.*)$")
RESULT = re.compile(r"\) += (-?\d+)")
FIRST_FD = re.compile(r"^\d+<([^>]*)>")


def kind_of(name, args):
    if name in OPENS:
        return "opens"
    if name in CLOSES:
        return "closes"
    if name in ATTRIBUTES:
        return "attributes"
    if name in DIRECTORY_READS:
        return "directory_reads"
    if name in WAITS:
        return "waits"
    if name in READS or name in WRITES:
        fd = FIRST_FD.match(args)
        if fd and fd.group(1).startswith("/"):  # a file; pipes and sockets are the server's
            return "reads" if name in READS else "writes"
        return "server_io"
    return "rest"


def program_name(argv):
    """A Wine program's .exe among its arguments (the loader runs it), else the command."""
    for word in argv:
        if word.lower().endswith(".exe"):
            return re.split(r"[\\/]", word)[-1].lower()
    return re.split(r"[\\/]", argv[0])[-1] if argv else "?"


class Processes:
    """Threads to their processes, from the clone results; processes to their programs."""

    def __init__(self):
        self.parent = {}  # thread -> the thread that made it (a thread of the same process)
        self.names = {}

    def process(self, pid):
        while pid in self.parent:
            pid = self.parent[pid]
        return pid


def parse_strace(lines):
    processes = Processes()
    counts = defaultdict(lambda: defaultdict(int))  # pid -> kind -> count
    pending = {}  # pid -> (name, args) of a call whose result comes on a later line
    for line in lines:
        match = CALL.match(line)
        if not match:
            continue
        pid, resumed, name, rest = int(match.group(1)), match.group(2), match.group(3), match.group(4)
        if resumed:
            name, args = pending.pop(pid, (resumed, ""))
            text = args + rest
        else:
            args, text = rest, rest
            counts[pid][kind_of(name, args)] += 1
            if text.endswith("<unfinished ...>"):
                pending[pid] = (name, args)
                continue
        result = RESULT.search(text)
        value = int(result.group(1)) if result else -1
        kind = kind_of(name, args)
        if kind in ("reads", "writes") and value > 0:
            counts[pid]["bytes_" + ("read" if kind == "reads" else "written")] += value
        if name in ("clone", "clone3") and value > 0 and "CLONE_THREAD" in text:
            processes.parent[value] = pid
        if name == "execve" and value == 0:
            processes.names[pid] = program_name(re.findall(r'"((?:[^"\\]|\\.)*)"', text.split("[", 1)[-1]))
    return processes, counts


def parse_perf(lines):
    """`perf script -F comm,pid,tid,event --show-task-events` lines: a process is named by
    the last name its main thread took (Wine names it after its .exe)."""
    processes = Processes()
    counts = defaultdict(lambda: defaultdict(int))
    for line in lines:
        fields = line.split()
        ids = next((f for f in fields if re.fullmatch(r"\d+/\d+", f)), None)
        if not ids:
            continue
        pid, tid = (int(x) for x in ids.split("/"))
        if tid != pid:
            processes.parent[tid] = pid
        if "PERF_RECORD_COMM" in line:
            named = re.search(r"PERF_RECORD_COMM(?: exec)?: (.+):(\d+)/(\d+)", line)
            if named and int(named.group(3)) == int(named.group(2)):
                processes.names[int(named.group(2))] = named.group(1).lower()
            continue
        event = fields[-1].rstrip(":")
        if event in ("page-faults", "context-switches"):
            counts[tid][event.replace("-", "_")] += 1
            if pid not in processes.names and fields[0] != ids:
                processes.names[pid] = fields[0].lower()
    return processes, counts


PIPE = re.compile(r"pipe:\[(\d+)\]")


def pipe_owners(lines, processes):
    """Each pipe to the thread that first read or wrote through it: each thread of a Wine
    program sends its requests to the server and reads the server's replies through pipes
    of its own (the thread that started it made its request pipe, and only passed it on)."""
    owners = {}
    for line in lines:
        match = CALL.match(line)
        if not match or match.group(2) or (match.group(3) not in READS and match.group(3) not in WRITES):
            continue
        target = FIRST_FD.match(match.group(4))
        inode = PIPE.fullmatch(target.group(1)) if target else None
        if inode:
            owners.setdefault(inode.group(1), int(match.group(1)))
    return owners


# The server's periodic save of the registry (into a temporary file renamed over the
# prefix's .reg file): run by its timer whenever the clock says, not by any request.
REGISTRY_SAVE = re.compile(r"(\.reg|/reg[0-9a-f]+\.tmp)[>\"]")


def parse_server(lines, owners):
    """The server's calls, each to the client whose request it was serving: from reading a
    client's request pipe up to the next wait for events or the registry's save, which are
    nobody's."""
    counts = defaultdict(lambda: defaultdict(int))  # client thread -> kind -> count
    serving = None
    for line in lines:
        match = CALL.match(line)
        if not match or match.group(2):  # a resumed call was counted where it began
            continue
        name, args = match.group(3), match.group(4)
        kind = kind_of(name, args)
        if kind == "waits" or REGISTRY_SAVE.search(args):
            serving = None
        elif kind == "server_io" and name in READS:
            inode = PIPE.match(FIRST_FD.match(args).group(1)) if FIRST_FD.match(args) else None
            if inode and inode.group(1) in owners:
                serving = owners[inode.group(1)]
        if serving is not None:
            counts[serving][kind] += 1
            result = RESULT.search(args)
            if kind in ("reads", "writes") and result and int(result.group(1)) > 0:
                counts[serving]["bytes_" + ("read" if kind == "reads" else "written")] += int(result.group(1))
    return counts


def writing_threads(processes, counts):
    """Each process's thread that wrote the most to files, where that is not its first
    thread (setup.exe's extraction worker)."""
    busiest = {}
    for pid, kinds in counts.items():
        process = processes.process(pid)
        writes = kinds.get("writes", 0)
        if writes and writes > counts.get(busiest.get(process, process), {}).get("writes", 0):
            busiest[process] = pid
    return {pid for process, pid in busiest.items() if pid != process}


def thread_roles(processes, counts):
    """The threads counted apart as well: "_writer" (see writing_threads) and "_main", a
    process's first thread (a Wine program's windows and their timers)."""
    roles = {pid: "_writer" for pid in writing_threads(processes, counts)}
    roles.update({pid: "_main" for pid in counts if processes.process(pid) == pid})
    return roles


def totals(processes, counts, programs, roles=None):
    """Counts per label, summed over the listed programs' processes and their threads; and
    "<label>_writer" and "<label>_main" for the threads of thread_roles."""
    # The kernel keeps 15 characters of a name (perf's view); "*" takes every process (the
    # Wine server, whose counters were attached to it alone).
    labels = {name[:15]: label for name, label in
              (p.split("=", 1) if "=" in p else (p, p) for p in programs)}
    found = defaultdict(lambda: defaultdict(int))
    roles = thread_roles(processes, counts) if roles is None else roles
    for pid, kinds in counts.items():
        name = processes.names.get(processes.process(pid), "")
        label = labels.get("*", labels.get(name[:15]))
        if label is None:
            continue
        for kind, value in kinds.items():
            found[label][kind] += value
            if pid in roles and "*" not in labels:
                found[label + roles[pid]][kind] += value
    return found


def main():
    mode, source, payload, programs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    prefix = ""
    if mode == "server":
        server, source, payload, programs = source, payload, programs[0], programs[1:]
    with open(source, errors="replace") as lines:
        processes, counts = (parse_perf if mode == "perf" else parse_strace)(lines)
    roles = None
    if mode == "server":  # the threads' roles are those of the programs' own log
        roles = thread_roles(processes, counts)
        with open(source, errors="replace") as lines:
            owners = pipe_owners(lines, processes)
        with open(server, errors="replace") as lines:
            counts = parse_server(lines, owners)
        prefix = "server_"
    found = totals(processes, counts, programs, roles)
    for label in sorted(found):
        kinds = found[label]
        label = prefix + label
        if mode != "perf":
            kinds["calls"] = sum(kinds[k] for k in KINDS)
            for k in KINDS + ("bytes_read", "bytes_written"):
                kinds.setdefault(k, 0)
        for kind in sorted(kinds):
            print(f"count_{label}_{kind} {payload} {kinds[kind]}")


if __name__ == "__main__":
    main()
