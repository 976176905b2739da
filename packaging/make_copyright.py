#!/usr/bin/python3
"""Writes a Debian copyright file in the machine-readable format (DEP-5).

    make_copyright.py OUTPUT LICENSE YEAR [--font]

Wavelore itself is under LICENSE (an SPDX name, the CMake cache variable
WAVELORE_PROJECT_LICENSE); the Vorbis codebook tables built into both executables are
libvorbis' (BSD-3-Clause); with --font the Nunito font built into the window (OFL-1.1)
is covered too. The licence texts come from the files that travel with the sources.
"""

import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent


def body(text):
    """A licence text as a DEP-5 field body: every line indented, empty lines as " ."."""
    lines = []
    for line in text.rstrip("\n").split("\n"):
        line = line.rstrip()
        lines.append(" " + line if line else " .")
    return "\n".join(lines)


def main():
    output, project_license, year = sys.argv[1:4]
    with_font = "--font" in sys.argv[4:]
    vorbis = (SOURCE / "audio" / "COPYING-libvorbis").read_text(encoding="utf-8")
    vorbis_holder = vorbis.split("\n", 1)[0].removeprefix("Copyright (c) ").strip()
    vorbis_terms = vorbis.split("\n", 1)[1].strip("\n")
    parts = [
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: Wavelore\n"
        "Upstream-Contact: Wavelore developers\n",
        f"Files: *\nCopyright: {year} Wavelore developers\nLicense: {project_license}\n",
        "Files: audio/CodebookLibraryData.cpp\n"
        f"Copyright: {vorbis_holder}\n"
        "License: BSD-3-Clause\n"
        "Comment: The Vorbis codebook tables built into wavelore and wavelore-pack.\n",
    ]
    if with_font:
        font = (SOURCE / "Assets" / "OFL.txt").read_text(encoding="utf-8")
        font_holder = font.split("\n", 1)[0].removeprefix("Copyright ").strip()
        parts.append(
            "Files: Assets/Nunito_*.ttf\n"
            f"Copyright: {font_holder}\n"
            "License: OFL-1.1\n"
            "Comment: The Nunito font built into wavelore.\n"
        )
    if project_license.startswith("LicenseRef-"):
        parts.append(
            f"License: {project_license}\n"
            + body(
                "Wavelore is not offered under a public licence: all rights are reserved by\n"
                "its authors. You may use this package; ask the authors before you\n"
                "redistribute or change it."
            )
            + "\n"
        )
    parts.append("License: BSD-3-Clause\n" + body(vorbis_terms) + "\n")
    if with_font:
        terms = font.split("\n", 1)[1].strip("\n")
        parts.append("License: OFL-1.1\n" + body(terms) + "\n")
    pathlib.Path(output).write_text("\n".join(parts), encoding="utf-8")


if __name__ == "__main__":
    main()
