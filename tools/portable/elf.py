"""What the portable folder's tools need to know about ELF files and the base system."""

import fnmatch
import re
import subprocess
from pathlib import Path

BASE_LIST = Path(__file__).with_name("base-libraries.txt")


def base_patterns(path=BASE_LIST):
    """The library names (shell patterns) of the base system list."""
    patterns = []
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if line and not line.startswith("#"):
            patterns.append(line)
    return patterns


def base_packages(path=BASE_LIST):
    """The Debian packages named on the list's "# debian:" lines."""
    packages = []
    for line in path.read_text(encoding="utf-8").splitlines():
        match = re.match(r"#\s*debian:\s*(.*)", line.strip())
        if match:
            packages += match.group(1).split()
    return packages


def is_base(soname, patterns):
    return any(fnmatch.fnmatchcase(soname, p) for p in patterns)


def is_elf(path):
    path = Path(path)
    if path.is_symlink() or not path.is_file():
        return False
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def dynamic_section(path):
    """(needed, runpath, rpath) of an ELF file, as readelf reads its dynamic section."""
    out = subprocess.run(["readelf", "-dW", str(path)], check=True, capture_output=True, text=True,
                         env={"LC_ALL": "C", "PATH": "/usr/bin:/bin"}).stdout
    needed, runpath, rpath = [], [], []
    for line in out.splitlines():
        match = re.search(r"\((NEEDED|RUNPATH|RPATH)\)\s+\S.*?\[(.*)\]", line)
        if not match:
            continue
        kind, value = match.groups()
        if kind == "NEEDED":
            needed.append(value)
        elif kind == "RUNPATH":
            runpath += value.split(":")
        else:
            rpath += value.split(":")
    return needed, runpath, rpath


def elf_files(folder):
    return sorted(p for p in Path(folder).rglob("*") if is_elf(p))
