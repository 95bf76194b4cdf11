#!/usr/bin/env python3
"""Where the bytes of jex.dll go, from the linker's map and the module's own section table.

    module_footprint.py MAP MODULE OUTPUT [--goal BYTES]

Writes OUTPUT, one part a line (name, code, unwind tables, data, total bytes, tab-separated),
ending with the file itself, and prints a one-line summary for the build log. Code is .text
(with the exception tables that go there), unwind tables are .eh_frame (32-bit, read from the
module, whose table is packed after the link) or .pdata and .xdata (64-bit), data is .rdata, .data, .CRT and .tls; imports, exports, resources and
relocations are whole sections, and what the file holds beyond all of these is its headers and
the padding of each section to the file alignment. The build does not fail on the size: the
summary only says whether the goal is met.
"""
import bisect
import re
import struct
import sys

# The layers in the order of the architecture's picture; a layer added since comes after them.
LAYERS = ["server", "command", "menu", "navigation", "store", "module", "platform", "about", "ulo"]
RUNTIME = "C++ runtime (exceptions, new, tree)"
UNWINDER = "unwinder (libgcc_eh)"
START_UP = "C start-up (mingw-w64 CRT, libgcc)"
GUIDS = "interface ids (libuuid)"
IMPORTS = "imports"
PARTS = [*LAYERS, RUNTIME, UNWINDER, START_UP, GUIDS, IMPORTS, "exports", "resources", "relocations",
         "headers and alignment"]
COLUMNS = {".text": 0, ".eh_frame": 1, ".pdata": 1, ".xdata": 1, ".rdata": 2, ".data": 2, ".CRT": 2, ".tls": 2}
IMPORT_LIBRARY = re.compile(r"lib(\w+)\.a\((lib\w+?s\d+\.o|lib\w+?[ht]\.o|lib\w+_defs?\d+\.o|lib\w+_def[ht]\.o)\)$")


def part_of(source):
    """The part an input file of the link belongs to."""
    layer = re.search(r"libjex_(\w+)\.a\(", source)
    if layer:
        return layer.group(1)
    if "CMakeFiles/jex.dir/src/server/" in source:
        return "server"
    if IMPORT_LIBRARY.search(source):
        return IMPORTS
    if "libuuid.a(" in source:
        return GUIDS
    if "libstdc++.a(" in source:
        return RUNTIME
    if "libgcc_eh.a(" in source:
        return UNWINDER
    return START_UP


def read_map(path):
    """Bytes per part and column from the input sections of the memory map."""
    sizes = {part: [0, 0, 0] for part in PARTS}
    for layer in re.findall(r"libjex_(\w+)\.a\(", open(path, encoding="utf-8", errors="replace").read()):
        if layer not in LAYERS:
            LAYERS.append(layer)
            PARTS.insert(PARTS.index(RUNTIME), layer)
            sizes[layer] = [0, 0, 0]
    code_ranges = []
    output = None
    pending = None
    in_map = False
    for line in open(path, encoding="utf-8", errors="replace"):
        line = line.rstrip("\n")
        if line.startswith("Linker script and memory map"):
            in_map = True
            continue
        if not in_map:
            continue
        top = re.match(r"^(\.\S+)", line)
        if top:
            output = top.group(1)
            continue
        if re.match(r"^ \S+\s*$", line):
            pending = line.strip()  # an input section whose name fills the line
            continue
        entry = re.match(r"^ (\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if entry:
            name = entry.group(1) or pending
            pending = None
            size = int(entry.group(3), 16)
            if not size or not name or output is None:
                continue
            source = entry.group(4)
            if output == ".text":
                code_ranges.append((int(entry.group(2), 16), size, part_of(source)))
            if output == ".idata":
                sizes[IMPORTS][2] += size
            elif output in COLUMNS and output != ".eh_frame":  # read from the module itself
                sizes[part_of(source)][COLUMNS[output]] += size
            continue
        pending = None
    return sizes, sorted(code_ranges)


def read_sections(path):
    """The module's file size, the raw size of each of its sections, and its frame table (the
    32-bit .eh_frame as the file holds it, with its address) if it has one."""
    data = open(path, "rb").read()
    header = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, header + 6)[0]
    optional_size = struct.unpack_from("<H", data, header + 20)[0]
    image_base = struct.unpack_from("<I", data, header + 24 + 28)[0]
    table = header + 24 + optional_size
    sections = {}
    frames = None
    for i in range(count):
        name, virtual_size, address, raw_size, raw_at = struct.unpack_from("<8sIIII", data, table + 40 * i)
        name = name.rstrip(b"\0").decode("ascii", "replace")
        if name.startswith(".eh_fram"):
            name = ".eh_frame"  # a stripped module keeps 8 characters of a section's name
            frames = (data[raw_at:raw_at + min(raw_size, virtual_size)], image_base + address)
        sections[name] = raw_size
    return len(data), sections, frames


def frame_bytes(frames, code_ranges):
    """The module's frame table by part: each FDE to the part whose code it describes, the rest
    (CIEs, the zero end) to the unwinder. The 32-bit build packs the table after the link
    (pack_frames.py): the map's sizes of it are not the file's."""
    table, base = frames
    starts = [start for start, _, _ in code_ranges]
    sizes = {}
    at = 0
    while at + 4 <= len(table) and any(table[at:]):
        length = struct.unpack_from("<I", table, at)[0]
        if length == 0xFFFFFFFF:
            break
        part = UNWINDER
        if length and struct.unpack_from("<I", table, at + 4)[0]:
            begin = (base + at + 8 + struct.unpack_from("<i", table, at + 8)[0]) & 0xFFFFFFFF
            found = bisect.bisect_right(starts, begin) - 1
            if found >= 0 and begin < code_ranges[found][0] + code_ranges[found][1]:
                part = code_ranges[found][2]
        sizes[part] = sizes.get(part, 0) + 4 + length
        at += 4 + length
    sizes[UNWINDER] = sizes.get(UNWINDER, 0) + 4  # the zero end
    return sizes


def main():
    args = sys.argv[1:]
    goal = None
    if "--goal" in args:
        at = args.index("--goal")
        goal = int(args[at + 1])
        del args[at:at + 2]
    map_path, module_path, output_path = args
    sizes, code_ranges = read_map(map_path)
    file_size, sections, frames = read_sections(module_path)
    if frames:
        for part, size in frame_bytes(frames, code_ranges).items():
            sizes[part][1] += size
    # Import thunks are code, but they belong with the import table they jump through.
    sizes[IMPORTS] = [0, 0, sections.get(".idata", 0) + sizes[IMPORTS][0]]
    sizes["exports"][2] = sections.get(".edata", 0)
    sizes["resources"][2] = sections.get(".rsrc", 0)
    sizes["relocations"][2] = sections.get(".reloc", 0)
    counted = sum(sum(columns) for part, columns in sizes.items() if part != IMPORTS) + sizes[IMPORTS][2]
    sizes["headers and alignment"][2] = file_size - counted
    with open(output_path, "w", encoding="utf-8") as out:
        for part in PARTS:
            code, unwind, rest = sizes[part]
            out.write(f"{'lib/ulo' if part == 'ulo' else part}\t{code}\t{unwind}\t{rest}\t{code + unwind + rest}\n")
        out.write(f"file\t\t\t\t{file_size}\n")
    own = sum(sum(sizes[layer]) for layer in LAYERS)
    runtime = sum(sum(sizes[part]) for part in (RUNTIME, UNWINDER, START_UP))
    summary = f"{module_path.split('/')[-1]}: {file_size:,} bytes ({file_size / 1024:.1f} KB): " \
              f"own code {own:,}, runtime {runtime:,}, resources {sizes['resources'][2]:,}"
    if goal is not None:
        verdict = f"{goal - file_size:,} bytes under" if file_size < goal else f"{file_size - goal:,} bytes OVER"
        summary += f"; goal < {goal:,}: {verdict}"
    print(summary)


if __name__ == "__main__":
    main()
