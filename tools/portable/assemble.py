#!/usr/bin/env python3
"""Fills the portable Wavelore folder with what the two programs load at run time.

    assemble.py STAGE BUILD FOLDER

STAGE is an install of the build (DESTDIR, prefix /usr), BUILD its build folder (for the
window's QML module), FOLDER the portable folder to fill. It copies both executables, the
Qt plugins and the QML modules the window loads, every shared library they need that is
not on the base system list (tools/portable/base-libraries.txt), gives every ELF file a
RUNPATH relative to itself ($ORIGIN/...lib), writes qt.conf, and puts the Debian copyright
file of every package a file came from under licences/.
"""

import json
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).parent))
import elf  # noqa: E402

# The Qt plugins the window loads, by folder under Qt's plugin folder.
PLUGINS = [
    # X11 (and XWayland, and the Steam Deck's game mode) and its OpenGL integrations.
    "platforms/libqxcb.so",
    "xcbglintegrations/libqxcb-glx-integration.so",
    "xcbglintegrations/libqxcb-egl-integration.so",
    # Wayland sessions: the platform, the desktop shell protocol, OpenGL through EGL, and
    # the window frame the compositor may ask the client to draw.
    "platforms/libqwayland-generic.so",
    "platforms/libqwayland-egl.so",
    "wayland-shell-integration/libxdg-shell.so",
    "wayland-graphics-integration-client/libqt-plugin-wayland-egl.so",
    "wayland-decoration-client/libbradient.so",
    # The header pictures are JPEG (PNG is built into Qt).
    "imageformats/libqjpeg.so",
    # Typing in the text boxes: dead keys and compose sequences, and IBus input methods.
    "platforminputcontexts/libcomposeplatforminputcontextplugin.so",
    "platforminputcontexts/libibusplatforminputcontextplugin.so",
]

# Libraries Qt opens by name at run time (dlopen), which no dynamic section names: the X
# cursor theme library of the xcb plugin (without it the pointer falls back to X's own
# core cursors, ignoring the desktop's cursor theme and size).
LOADED_BY_NAME = ["libXcursor.so.1"]

QT_CONF = """[Paths]
Prefix = .
Plugins = plugins
QmlImports = qml
Qml2Imports = qml
"""


def run(*args, **kwargs):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, **kwargs).stdout


def qt_path(name):
    return Path(run("qtpaths6", "--query", name).strip())


def window_module_dir(build):
    """The folder of the window's own QML module (qmldir "module Wavelore") in the build."""
    for qmldir in sorted(Path(build).rglob("qmldir")):
        if "_deps" in qmldir.parts:
            continue
        first = qmldir.read_text(encoding="utf-8", errors="replace").split("\n", 1)[0].strip()
        if first == "module Wavelore":
            return qmldir.parent
    sys.exit(f"no QML module Wavelore in {build}")


def qml_modules(build, qml_root):
    """The installed QML modules the window imports, directly or through each other."""
    scanner = qt_path("QT_HOST_LIBEXECS") / "qmlimportscanner"
    out = run(str(scanner), "-rootPath", str(window_module_dir(build)), "-importPath", str(qml_root))
    modules = []
    for module in json.loads(out):
        path = module.get("path")
        if module.get("type") == "module" and path and Path(path).is_relative_to(qml_root):
            modules.append(Path(path))
    return sorted(set(modules))


def ldd_paths(path):
    """soname -> path as the build machine's loader finds the file's libraries."""
    out = subprocess.run(["ldd", str(path)], capture_output=True, text=True,
                         env={"LC_ALL": "C", "PATH": "/usr/bin:/bin"}).stdout
    found = {}
    for line in out.splitlines():
        match = re.match(r"\s*(\S+) => (/\S+)", line)
        if match:
            found[match.group(1)] = match.group(2)
    return found


def copy(source, target):
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(source, target)
    shutil.copymode(source, target)


def main():
    stage, build, folder = (Path(a).resolve() for a in sys.argv[1:4])
    base = elf.base_patterns()
    lib = folder / "lib"
    lib.mkdir(parents=True, exist_ok=True)
    from_system = []  # files copied from Debian packages, for their copyright files

    for program in ("wavelore", "wavelore-pack"):
        copy(stage / "usr/bin" / program, folder / program)
        # Debug information stays in the build; the exported names the crash log uses stay.
        run("strip", "--strip-unneeded", str(folder / program))

    plugin_root = qt_path("QT_INSTALL_PLUGINS")
    for plugin in PLUGINS:
        source = plugin_root / plugin
        if not source.is_file():
            sys.exit(f"missing Qt plugin {source} (bash tools/setup.sh installs it)")
        copy(source, folder / "plugins" / plugin)
        from_system.append(source)

    qml_root = qt_path("QT_INSTALL_QML")
    for module in qml_modules(build, qml_root):
        # A module's own files; the modules inside its folder are copied only when used.
        for source in sorted(module.iterdir()):
            if source.is_file():
                copy(source, folder / "qml" / module.relative_to(qml_root) / source.name)
                from_system.append(source)

    for soname in LOADED_BY_NAME:
        source = Path(run("/sbin/ldconfig", "-p").split(f"{soname} (libc6,x86-64) => ", 1)[1].split()[0])
        copy(source.resolve(), lib / soname)
        from_system.append(source)

    # Every library a file in the folder needs, and the ones those need, unless the base
    # system has it.
    queue = elf.elf_files(folder)
    while queue:
        current = queue.pop(0)
        needed, _, _ = elf.dynamic_section(current)
        missing = [n for n in needed if not elf.is_base(n, base) and not (lib / n).exists()]
        if not missing:
            continue
        paths = ldd_paths(current)
        for soname in missing:
            if soname not in paths:
                sys.exit(f"{current.relative_to(folder)} needs {soname}, which the build machine lacks")
            source = Path(paths[soname])
            copy(source.resolve(), lib / soname)
            from_system.append(source)
            queue.append(lib / soname)

    for path in elf.elf_files(folder):
        relative = os.path.relpath(lib, path.parent)
        runpath = "$ORIGIN" if relative == "." else "$ORIGIN/" + relative
        run("patchelf", "--set-rpath", runpath, str(path))

    (folder / "qt.conf").write_text(QT_CONF, encoding="utf-8")
    write_licences(from_system, folder / "licences")


def owning_packages(paths):
    """Debian package of each file, asking for the path as given and as resolved (/lib and
    /usr/lib are the same folder on a merged-/usr system, and dpkg knows only one of them)."""
    candidates = {}
    for path in paths:
        names = {str(path), str(Path(path).resolve())}
        for name in list(names):
            if name.startswith("/usr/lib/"):
                names.add(name[len("/usr"):])
        for name in names:
            candidates[name] = str(path)
    # One question for all files: dpkg -S reads its whole database each time.
    result = subprocess.run(["dpkg", "-S", *sorted(candidates)], capture_output=True, text=True)
    owners = {}
    for line in result.stdout.splitlines():
        packages, _, name = line.partition(": ")
        if name in candidates:
            for package in packages.split(", "):
                owners.setdefault(package.split(":")[0], set()).add(candidates[name])
    owned = set().union(*owners.values()) if owners else set()
    for path in paths:
        if str(path) not in owned:
            sys.exit(f"no Debian package owns {path}")
    return owners


def write_licences(paths, licences):
    debian = licences / "debian"
    debian.mkdir(parents=True, exist_ok=True)
    owners = owning_packages(paths)
    seen = {}  # copyright text -> file already written
    common = set()
    for package in sorted(owners):
        copyright_file = Path("/usr/share/doc") / package / "copyright"
        if not copyright_file.is_file():
            sys.exit(f"{package} has no {copyright_file}")
        text = copyright_file.read_text(encoding="utf-8", errors="replace")
        common |= {n.rstrip(".") for n in re.findall(r"/usr/share/common-licenses/([A-Za-z0-9.+_-]+)", text)}
        target = debian / f"{package}.copyright"
        if text in seen:
            target.symlink_to(seen[text].name)
        else:
            target.write_text(text, encoding="utf-8")
            seen[text] = target
    rows = run("dpkg-query", "-W", "-f=${Package}\t${Version}\t${source:Package}\t${source:Version}\n",
               *sorted(owners)).splitlines()
    for name in sorted(common):
        source = Path("/usr/share/common-licenses") / name
        target = licences / "common-licenses" / source.name
        if source.is_symlink():  # GPL -> GPL-3
            target.parent.mkdir(parents=True, exist_ok=True)
            target.symlink_to(Path(os.readlink(source)).name)
            source = source.resolve()
            target = target.parent / source.name
        if source.is_file() and not target.exists():
            copy(source, target)
    (licences / "debian-packages.tsv").write_text(
        "package\tversion\tsource package\tsource version\n" + "\n".join(sorted(set(rows))) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
