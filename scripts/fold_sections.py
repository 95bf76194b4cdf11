#!/usr/bin/env python3
"""The linker's own script for the module, with its two smallest sections folded into .data.

    fold_sections.py LD OUTPUT

Each section of a PE file takes a whole number of 512-byte file blocks, and the linker's
default script gives the C runtime's initializer tables (.CRT) and the thread-local template
(.tls) a section each, of a few dozen bytes. As Microsoft's linker does, this script keeps both
with the other writable data: the runtime finds the tables by the symbols that bound them and
the loader finds the template through the TLS directory, wherever they lie. The module has no
native thread-local data (GCC's MinGW target emulates thread_local), so nothing addresses the
template relative to a section of its own. The export and import tables stay in sections of
their own: the linker fills the export directory only from a section named .edata.
Everything else is the default script's: OUTPUT is that script (read from LD --verbose) with
those two sections moved.
"""
import re
import subprocess
import sys


def take_section(script, name):
    """The script without the output section NAME, and the statements it held."""
    match = re.search(r"^  " + re.escape(name) + r" BLOCK\(__section_alignment__\) :\n  \{\n(.*?)^  \}\n",
                      script, re.S | re.M)
    if not match:
        sys.exit(f"fold_sections.py: the default script has no {name} section")
    return script[:match.start()] + script[match.end():], match.group(1)


def insert_after(script, anchor, statements):
    if script.count(anchor) != 1:
        sys.exit(f"fold_sections.py: the default script does not hold '{anchor.strip()}' once")
    return script.replace(anchor, anchor + statements)


def main():
    ld, output = sys.argv[1:]
    verbose = subprocess.run([ld, "--verbose"], capture_output=True, text=True, check=True).stdout
    script = re.search(r"^=+\n(.*?)^=+\n", verbose, re.S | re.M).group(1)
    script, crt = take_section(script, ".CRT")
    script, tls = take_section(script, ".tls")
    # tlssup.o's dynamic TLS initializers (.CRT$XD*) are orphans of the default script, which
    # the linker gives the section of that name.
    crt += "    KEEP (*(SORT(.CRT$XD*)))\n"
    script = insert_after(script, "    __data_end__ = . ;\n", crt + "    . = ALIGN(8);\n" + tls)
    with open(output, "w", encoding="utf-8") as out:
        out.write("/* The linker's default script, with .CRT and .tls in .data (scripts/fold_sections.py). */\n")
        out.write(script)


if __name__ == "__main__":
    main()
