#!/usr/bin/python3
"""Writes the wavelore-pack(1) manual page from what `wavelore-pack --help` prints.

The page is made at build time, so it always says what the built program says; only the
name line, the opening paragraph and the closing sections are written here.

The help text is read as plain text: a "Usage:" block (the synopsis), blocks whose lines
start with a word followed by two or more spaces (commands or options with their
descriptions), an "Exit status:" block, and ordinary paragraphs.

    make_manpage.py PROGRAM VERSION OUTPUT
"""

import re
import subprocess
import sys

TERM = re.compile(r"^(\S+)( {2,})(\S.*)$")


def roff(text):
    """Plain help text as roff: escapes, real minus signs for options and numbers, bold options."""
    text = text.replace("\\", "\\e")
    text = re.sub(r"(?<![\w\\])-", r"\\-", text)
    text = re.sub(r"((?:\\-){1,2}[a-z][a-z-]*)", r"\\fB\1\\fR", text)
    return text


def line(text):
    # A line that starts with a dot or an apostrophe would be read as a request.
    return "\\&" + text if text[:1] in (".", "'") else text


def blocks(lines):
    block = []
    for text in lines:
        if text.strip():
            block.append(text.rstrip())
        elif block:
            yield block
            block = []
    if block:
        yield block


def synopsis(block):
    out = [".SH SYNOPSIS", ".nf"]
    for text in block[1:]:
        text = text[2:] if text.startswith("  ") else text
        text = roff(text).replace("wavelore-pack", "\\fBwavelore\\-pack\\fR", 1)
        out.append(line(text))
    out.append(".fi")
    return out


def terms_and_paragraphs(block):
    """A block of "term  description" items, possibly with plain paragraphs between them."""
    out = []
    column = None
    paragraph = []

    def flush():
        if paragraph:
            out.append(line(roff(" ".join(paragraph))))
            paragraph.clear()

    for text in block:
        match = TERM.match(text)
        if match and not text.startswith(" "):
            flush()
            out.append(".TP")
            out.append(line("\\fB" + roff(match.group(1)) + "\\fR"))
            column = len(match.group(1)) + len(match.group(2))
            paragraph.append(match.group(3))
        elif column is not None and text.startswith(" "):
            stripped = text.strip()
            # An option explained inside a command's description starts a paragraph of its own.
            if stripped.startswith("-") and paragraph:
                flush()
                out.append(".IP")
            paragraph.append(stripped)
        else:
            if column is not None:
                flush()
                column = None
                out.append(".PP")
            paragraph.append(text.strip())
    flush()
    return out


def page(help_text, version):
    lines = help_text.splitlines()
    out = [
        '.TH WAVELORE\\-PACK 1 "" "Wavelore %s" "User Commands"' % version,
        ".SH NAME",
        "wavelore\\-pack \\- build radio station packages for Far Cry 5, New Dawn and 6",
    ]
    rest = []
    exit_status = []
    for block in blocks(lines):
        if block[0].strip() == "Usage:":
            out += synopsis(block)
        elif block[0].startswith("Exit status:"):
            exit_status = [" ".join(t.strip() for t in block)[len("Exit status:"):].strip()]
        else:
            rest.append(block)
    out += [
        ".SH DESCRIPTION",
        "\\fBwavelore\\-pack\\fR writes the same packages (\\fI.qpk\\fR, zip archives) as the",
        "Wavelore window, for modders who script their builds.",
    ]
    for block in rest:
        first_is_term = TERM.match(block[0]) and not block[0].startswith(" ")
        out += terms_and_paragraphs(block) if first_is_term else [".PP"] + terms_and_paragraphs(block)
    if exit_status:
        out += [".SH EXIT STATUS", line(roff(exit_status[0]))]
    out += [
        ".SH FILES",
        ".TP",
        "\\fI~/.local/share/Wavelore/Wavelore.xml\\fR",
        "The station list of an installed Wavelore window, a file that \\fB\\-\\-list\\fR reads.",
        "A copy of Wavelore run from its build folder or an unpacked folder keeps it beside",
        "the program instead, or here when that folder is read-only.",
        ".SH SEE ALSO",
        "\\fBunzip\\fR(1), \\fBzip\\fR(1)",
        "",
    ]
    return "\n".join(out)


def main():
    program, version, output = sys.argv[1:4]
    help_text = subprocess.run([program, "--help"], check=True, capture_output=True, text=True).stdout
    with open(output, "w", encoding="utf-8") as f:
        f.write(page(help_text, version))


if __name__ == "__main__":
    main()
