#!/usr/bin/env python3
"""Checks an unpacked portable Wavelore folder: every ELF file in it can be loaded with the
folder's own libraries and the base system's alone.

    check_folder.py FOLDER            the ELF files' dynamic sections
    check_folder.py FOLDER --maps PID  the files a running wavelore has loaded

For each ELF file: every needed library is on the base system list or is found in a
folder of the file's RUNPATH, every RUNPATH entry is relative to the file ($ORIGIN), there
is no RPATH, and no symbol is asked of a glibc newer than 2.36 (Debian 12's). With --maps:
the Qt plugins and QML modules came from the folder, and no library outside the folder
has the name of one the folder carries (the loader would have taken the machine's copy).
Prints one line per fault and exits 1 when there is any.
"""

import re
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).parent))
import elf  # noqa: E402

OLDEST_GLIBC = (2, 36)


def newest_glibc(path):
    out = subprocess.run(["objdump", "-T", str(path)], capture_output=True, text=True).stdout
    versions = [tuple(int(n) for n in v.split(".")) for v in re.findall(r"GLIBC_([0-9]+(?:\.[0-9]+)+)", out)]
    return max(versions, default=(0,))


def check_files(folder):
    base = elf.base_patterns()
    faults = []
    files = elf.elf_files(folder)
    if not any(p.name == "wavelore" for p in files) or not (folder / "lib").is_dir():
        return [f"{folder} holds no wavelore or no lib/"]
    for path in files:
        name = path.relative_to(folder)
        needed, runpath, rpath = elf.dynamic_section(path)
        if rpath:
            faults.append(f"{name}: RPATH {':'.join(rpath)} (only a RUNPATH relative to the file is allowed)")
        search = []
        for entry in runpath:
            if not entry.startswith("$ORIGIN"):
                faults.append(f"{name}: RUNPATH entry {entry} is not relative to the file")
                continue
            search.append((path.parent / entry.replace("$ORIGIN", ".", 1)).resolve())
        for soname in needed:
            if elf.is_base(soname, base):
                continue
            if not any((d / soname).is_file() and d.is_relative_to(folder.resolve()) for d in search):
                where = "carried but not on its RUNPATH" if (folder / "lib" / soname).exists() else "not carried"
                faults.append(f"{name}: needs {soname}, {where} and not on the base system list")
        glibc = newest_glibc(path)
        if glibc > OLDEST_GLIBC:
            faults.append(f"{name}: needs GLIBC_{'.'.join(map(str, glibc))}, newer than Debian 12's 2.36")
    return faults


def check_maps(folder, pid):
    folder = folder.resolve()
    carried = {p.name for p in (folder / "lib").iterdir()}
    loaded = set()
    for line in Path(f"/proc/{pid}/maps").read_text().splitlines():
        fields = line.split(None, 5)
        if len(fields) == 6 and fields[5].startswith("/") and ".so" in fields[5]:
            loaded.add(Path(fields[5]))
    machine = sorted(p for p in loaded if not p.is_relative_to(folder))
    # A library that the machine's own libraries need (libXdmcp needs libbsd on Debian) may
    # come from the machine before a carried library asks for it: the loader keeps one.
    needed_by_machine = set()
    for path in machine:
        needed_by_machine.update(elf.dynamic_section(path)[0])
    faults = []
    for path in machine:
        if "/qt6/" in str(path):
            faults.append(f"loaded Qt's {path} from the machine instead of the folder")
        soname = next((n for n in elf_sonames(path) if n in carried), None)
        if soname and soname not in needed_by_machine:
            faults.append(f"loaded {path} from the machine although the folder carries {soname}")
    for wanted in ("plugins/platforms/", "qml/QtQuick/Controls/Basic/"):
        if not any(p.is_relative_to(folder / wanted) for p in loaded):
            faults.append(f"nothing loaded from {wanted}")
    return faults


def elf_sonames(path):
    out = subprocess.run(["readelf", "-dW", str(path)], capture_output=True, text=True).stdout
    return re.findall(r"\(SONAME\).*\[(.*)\]", out) or [path.name]


def main():
    folder = Path(sys.argv[1])
    if len(sys.argv) == 4 and sys.argv[2] == "--maps":
        faults = check_maps(folder, int(sys.argv[3]))
    else:
        faults = check_files(folder)
    for fault in faults:
        print("FAIL " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
