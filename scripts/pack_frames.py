#!/usr/bin/env python3
"""Packs the frame table (.eh_frame) of the 32-bit jex.dll after the link.

    pack_frames.py MODULE MAP

GCC writes the table itself for the functions an exception can pass through, and then every
advance of a frame's rules is a 5-byte DW_CFA_advance_loc4, every object has a CIE of its own
and every FDE of a personality's CIE carries an LSDA pointer, most of them null. The PE linker
also keeps the FDEs of the functions it left out, with a first address of 0. This rewrites the
records from the start of the registered table (crtbegin.o's part of the section, found in the
linker's map) to its zero end: one CIE for each distinct one (and one without LSDA for the FDEs
that have none), the FDEs in their order without the left-out ones, each advance in its smallest
form, without the rules of a function's final epilogue, and the frame set-up most functions
share (push %ebp; mov %esp, %ebp) in their CIE: libgcc's unwinder carries out a CIE's
instructions and then the FDE's with one running address from the function's start, as if they
were one program. Every FDE is then read back and compared with the one it replaces, rule by
rule with the place each applies from; any difference fails the build. The section keeps its address and memory size (the loader fills
what the file no longer holds with zeros); the sections after it move down in the file only.
What follows the table's zero end (crtend.o's own records, which no lookup reaches: it stops
there) is left out.
"""
import os
import re
import struct
import sys

DW_CFA_advance_loc = 0x40
DW_CFA_offset = 0x80
DW_CFA_restore = 0xC0
DW_CFA_nop = 0x00
DW_CFA_advance_loc1 = 0x02
DW_CFA_advance_loc2 = 0x03
DW_CFA_advance_loc4 = 0x04
# Operands of the other call frame instructions: u = ULEB128, s = SLEB128, b = a block.
OPERANDS = {0x01: "a", 0x05: "uu", 0x06: "u", 0x07: "u", 0x08: "u", 0x09: "uu", 0x0A: "", 0x0B: "",
            0x0C: "uu", 0x0D: "u", 0x0E: "u", 0x0F: "b", 0x10: "ub", 0x11: "us", 0x12: "us", 0x13: "s",
            0x14: "uu", 0x15: "us", 0x16: "ub", 0x2E: "u"}

PCREL_SDATA4 = 0x1B
INDIRECT = 0x80


class Bad(Exception):
    pass


def leb128(data, at, signed):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            if signed and byte & 0x40:
                value -= 1 << shift
            return value, at


def uleb(data, at):
    return leb128(data, at, False)


def sleb(data, at):
    return leb128(data, at, True)


def put_uleb(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def put_sleb(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if (value == 0 and not byte & 0x40) or (value == -1 and byte & 0x40):
            out.append(byte)
            return bytes(out)
        out.append(byte | 0x80)


def instructions(data, at, end):
    """The call frame instructions of data[at:end], advances as ("advance", delta), each other
    one as its raw bytes; padding nops are dropped."""
    program = []
    while at < end:
        start = at
        op = data[at]
        at += 1
        high = op & 0xC0
        if high == DW_CFA_advance_loc:
            program.append(("advance", op & 0x3F))
            continue
        if high == DW_CFA_offset:
            _, at = uleb(data, at)
        elif high == DW_CFA_restore:
            pass
        elif op == DW_CFA_nop:
            continue
        elif op in (DW_CFA_advance_loc1, DW_CFA_advance_loc2, DW_CFA_advance_loc4):
            size = {DW_CFA_advance_loc1: 1, DW_CFA_advance_loc2: 2, DW_CFA_advance_loc4: 4}[op]
            program.append(("advance", int.from_bytes(data[at:at + size], "little")))
            at += size
            continue
        elif op in OPERANDS:
            for kind in OPERANDS[op]:
                if kind == "a":
                    raise Bad("DW_CFA_set_loc")
                if kind == "u":
                    _, at = uleb(data, at)
                elif kind == "s":
                    _, at = sleb(data, at)
                else:
                    length, at = uleb(data, at)
                    at += length
        else:
            raise Bad(f"call frame instruction 0x{op:02x}")
        program.append(("raw", bytes(data[start:at])))
    if at != end:
        raise Bad("instructions run past their record")
    return program


def encode(program):
    out = bytearray()
    for kind, value in program:
        if kind == "raw":
            out += value
        elif value < 0x40:
            out.append(DW_CFA_advance_loc | value)
        elif value < 0x100:
            out += bytes([DW_CFA_advance_loc1, value])
        elif value < 0x10000:
            out += bytes([DW_CFA_advance_loc2]) + struct.pack("<H", value)
        else:
            out += bytes([DW_CFA_advance_loc4]) + struct.pack("<I", value)
    return bytes(out)


def pcrel(data, at, base):
    """The address a pc-relative signed 4-byte value at data[at] names (0 stays 0)."""
    raw = struct.unpack_from("<i", data, at)[0]
    return (base + at + raw) & 0xFFFFFFFF if raw else 0


class Cie:
    def __init__(self, data, at, base, read):
        length = struct.unpack_from("<I", data, at)[0]
        end = at + 4 + length
        self.version = data[at + 8]
        nul = data.index(b"\0", at + 9)
        self.augmentation = data[at + 9:nul].decode("ascii")
        p = nul + 1
        self.code_align, p = uleb(data, p)
        self.data_align, p = sleb(data, p)
        if self.version == 1:
            self.return_register = data[p]
            p += 1
        else:
            self.return_register, p = uleb(data, p)
        self.personality_encoding = self.personality = self.personality_key = self.lsda_encoding = None
        self.fde_encoding = 0
        if self.augmentation and self.augmentation[0] != "z":
            raise Bad(f"augmentation {self.augmentation!r}")
        if self.augmentation:
            size, p = uleb(data, p)
            augmentation_end = p + size
            for letter in self.augmentation[1:]:
                if letter == "P":
                    self.personality_encoding = data[p]
                    if self.personality_encoding & ~INDIRECT != PCREL_SDATA4:
                        raise Bad(f"personality encoding 0x{data[p]:02x}")
                    self.personality = pcrel(data, p + 1, base)
                    # Each object reaches the personality through a pointer of its own: the
                    # CIEs are alike when the pointers hold the same address.
                    self.personality_key = self.personality
                    if self.personality_encoding & INDIRECT and read:
                        self.personality_key = read(self.personality, 4)
                    p += 5
                elif letter == "L":
                    self.lsda_encoding = data[p]
                    p += 1
                elif letter == "R":
                    self.fde_encoding = data[p]
                    p += 1
                else:
                    raise Bad(f"augmentation {self.augmentation!r}")
            if p != augmentation_end:
                raise Bad("augmentation data of an unexpected size")
        if self.fde_encoding != PCREL_SDATA4 or self.lsda_encoding not in (None, PCREL_SDATA4):
            raise Bad("pointer encodings other than pc-relative 4-byte ones")
        self.program = instructions(data, p, end)

    def key(self, with_lsda):
        """What the CIE means to an FDE; with_lsda False leaves the LSDA pointer out."""
        augmentation = self.augmentation if with_lsda else self.augmentation.replace("L", "")
        return (self.version, augmentation, self.code_align, self.data_align, self.return_register,
                self.personality_encoding, self.personality_key, self.lsda_encoding if with_lsda else None,
                self.fde_encoding, tuple(self.program))


def cie_bytes(key, personality, at, base):
    version, augmentation, code_align, data_align, register, personality_encoding, _, \
        lsda_encoding, fde_encoding, program = key
    body = bytearray(struct.pack("<I", 0) + bytes([version]) + augmentation.encode("ascii") + b"\0")
    body += put_uleb(code_align) + put_sleb(data_align)
    body += bytes([register]) if version == 1 else put_uleb(register)
    if augmentation:
        extra = bytearray()
        for letter in augmentation[1:]:
            if letter == "P":
                field = at + 4 + len(body) + 1 + 1 + len(extra)  # after the length and the encoding
                extra += bytes([personality_encoding]) + struct.pack("<i", personality - (base + field))
            elif letter == "L":
                extra.append(lsda_encoding)
            elif letter == "R":
                extra.append(fde_encoding)
        if len(extra) >= 0x80:
            raise Bad("augmentation data too long")
        body += put_uleb(len(extra)) + extra
    body += encode(program)
    return padded(body)


def padded(body):
    body = bytearray(body)
    while (len(body) + 4) % 4:
        body.append(DW_CFA_nop)
    return struct.pack("<I", len(body)) + bytes(body)


def read_table(data, at, base, read=None):
    """CIEs by offset and the FDEs in order, from data[at] to the table's zero end."""
    cies, fdes = {}, []
    while True:
        length = struct.unpack_from("<I", data, at)[0]
        if length == 0:
            return cies, fdes, at + 4
        if length == 0xFFFFFFFF:
            raise Bad("64-bit record length")
        end = at + 4 + length
        pointer = struct.unpack_from("<I", data, at + 4)[0]
        if pointer == 0:
            cies[at] = Cie(data, at, base, read)
        else:
            cie = cies.get(at + 4 - pointer)
            if cie is None:
                raise Bad(f"FDE at 0x{at:x} names no earlier CIE")
            begin = pcrel(data, at + 8, base)
            size = struct.unpack_from("<I", data, at + 12)[0]
            p = at + 16
            lsda = 0
            if cie.augmentation:
                augmentation_size, p = uleb(data, p)
                augmentation_end = p + augmentation_size
                if cie.lsda_encoding is not None:
                    lsda = pcrel(data, p, base)
                    p += 4
                if p != augmentation_end:
                    raise Bad("FDE augmentation data of an unexpected size")
            fdes.append((cie, begin, size, lsda, tuple(instructions(data, p, end))))
        at = end


def only_epilogue(code):
    """Whether code is nothing but a function's epilogue ending in its return: pops, leave, the
    stack pointer set from the frame pointer or moved up, then ret."""
    at = 0
    while at < len(code):
        op = code[at]
        if op in (0xC3, 0xC2):  # ret, ret imm16
            return at + (1 if op == 0xC3 else 3) == len(code)
        if 0x58 <= op <= 0x5F or op == 0xC9:  # pop r32, leave
            at += 1
        elif code[at:at + 2] in (b"\x89\xec", b"\x8b\xe5"):  # mov %ebp, %esp
            at += 2
        elif code[at:at + 2] in (b"\x8d\x65", b"\x83\xc4"):  # lea disp8(%ebp), %esp; add imm8, %esp
            at += 3
        else:
            return False
    return False


def without_epilogue_rules(program, begin, size, read):
    """The program without the rules that only describe the function's final epilogue (the
    instructions from an advance to the end are pops, leave and ret): no call returns there
    and nothing throws there, so no lookup reaches them."""
    cut = len(program)
    at = 0
    positions = []
    for i, (kind, value) in enumerate(program):
        if kind == "advance":
            at += value
            positions.append((i, at))
    for i, position in reversed(positions):
        if not 0 < size - position <= 32 or not only_epilogue(read(begin + position, size - position)):
            break
        cut = i
    return program[:cut]


def flat(program):
    """The instructions of a program with the place each applies from: what the unwinder
    carries out for a return address past that place, the CIE's instructions then the FDE's
    (libgcc runs both with one running address from the function's start)."""
    at, rules = 0, []
    for kind, value in program:
        if kind == "advance":
            at += value
        else:
            rules.append((at, value))
    return rules


def common_prologue(programs):
    """The rules most FDEs begin with: those of the frame's set-up (up to their third advance,
    two advances in), which a CIE can carry for all of them."""
    counts = {}
    for program in programs:
        advances = [i for i, (kind, _) in enumerate(program) if kind == "advance"]
        if len(advances) >= 2:
            prologue = program[:advances[2]] if len(advances) > 2 else program
            counts[prologue] = counts.get(prologue, 0) + 1
    prologue = max(counts, key=counts.get, default=())
    return prologue if counts.get(prologue, 0) > 1 else ()


def pack(data, start, base, read):
    """The packed table for data[start:] at address base + start, and the old table's end."""
    cies, fdes, old_end = read_table(data, start, base, read)
    kept = []
    for cie, begin, size, lsda, program in fdes:
        if begin != 0:
            kept.append((cie, begin, size, lsda, tuple(without_epilogue_rules(program, begin, size, read))))
    prologue = common_prologue([fde[4] for fde in kept])
    records = []
    for cie, begin, size, lsda, program in kept:
        key = cie.key(bool(lsda) or cie.lsda_encoding is None)
        if prologue and program[:len(prologue)] == prologue:
            key = key[:-1] + (key[-1] + prologue,)
            program = program[len(prologue):]
        records.append((key, cie.personality, begin, size, lsda, program))
    keys = {}
    for key, personality, *_ in records:
        keys.setdefault(key, personality)
    table = bytearray()
    cie_at = {}
    for key, personality in keys.items():
        cie_at[key] = start + len(table)
        table += cie_bytes(key, personality, start + len(table), base)
    for key, _, begin, size, lsda, program in records:
        at = start + len(table)
        body = bytearray(struct.pack("<I", at + 4 - cie_at[key]))
        body += struct.pack("<iI", begin - (base + at + 8), size)
        if key[1]:
            if key[7] is not None:
                body += put_uleb(4) + struct.pack("<i", lsda - (base + at + 4 + len(body) + 1))
            else:
                body += put_uleb(0)
        body += encode(program)
        table += padded(body)
    table += struct.pack("<I", 0)
    return bytes(table), old_end, len(fdes) - len(kept)


def check(old, new, start, base, read):
    """Every kept FDE of the old table has its like in the new one, in the same order: the same
    function, LSDA and CIE, and the same rules from the same places on."""
    _, old_fdes, _ = read_table(old, start, base, read)
    _, new_fdes, _ = read_table(new, start, base, read)
    wanted = [fde for fde in old_fdes if fde[1] != 0]
    if len(wanted) != len(new_fdes):
        raise Bad(f"{len(new_fdes)} FDEs written for {len(wanted)}")
    for (old_cie, begin, size, lsda, old_program), (new_cie, *new_rest) in zip(wanted, new_fdes):
        old_key = old_cie.key(bool(lsda) or old_cie.lsda_encoding is None)
        new_key = new_cie.key(new_cie.lsda_encoding is not None)
        old_rules = flat(list(old_cie.program) + list(without_epilogue_rules(old_program, begin, size, read)))
        new_rules = flat(list(new_cie.program) + list(new_rest[3]))
        if [begin, size, lsda] != new_rest[:3] or old_key[:-1] != new_key[:-1] or old_rules != new_rules:
            raise Bad(f"the FDE of the function at 0x{begin:08x} reads back differently")


def table_start(map_path):
    """The address of the registered table: crtbegin.o's part of .eh_frame."""
    for line in open(map_path, encoding="utf-8", errors="replace"):
        found = re.match(r"^ \.eh_frame\s+0x([0-9a-f]+)\s+0x[0-9a-f]+\s+\S*crtbegin\.o$", line)
        if found:
            return int(found.group(1), 16)
    raise Bad("crtbegin.o's frame table is not in the map")


def main():
    module_path, map_path = sys.argv[1:]
    image = bytearray(open(module_path, "rb").read())
    header = struct.unpack_from("<I", image, 0x3C)[0]
    count = struct.unpack_from("<H", image, header + 6)[0]
    optional_size = struct.unpack_from("<H", image, header + 20)[0]
    optional = header + 24
    image_base = struct.unpack_from("<I", image, optional + 28)[0]
    file_align = struct.unpack_from("<I", image, optional + 36)[0]
    table = optional + optional_size
    sections = []
    for i in range(count):
        at = table + 40 * i
        name, virtual_size, address, raw_size, raw_at = struct.unpack_from("<8sIIII", image, at)
        sections.append([at, name.rstrip(b"\0"), virtual_size, address, raw_size, raw_at])
    frames = [s for s in sections if s[1] in (b".eh_fram", b".eh_frame")]
    if not frames:
        return  # a module without DWARF frame tables (the 64-bit one unwinds through SEH)
    header_at, _, virtual_size, address, raw_size, raw_at = frames[0]
    base = image_base + address
    data = bytes(image[raw_at:raw_at + min(raw_size, virtual_size)])
    start = table_start(map_path) - base

    def read(at, size):
        """size bytes of the module at address `at`, as the file holds them."""
        for _, _, virtual_size, section_address, section_raw_size, section_raw_at in sections:
            offset = at - image_base - section_address
            if 0 <= offset <= min(virtual_size, section_raw_size) - size:
                return bytes(image[section_raw_at + offset:section_raw_at + offset + size])
        raise Bad(f"no data at 0x{at:08x}")

    packed, old_end, left_out = pack(data, start, base, read)
    new = data[:start] + packed
    check(data, new, start, base, read)
    new_raw = (len(new) + file_align - 1) // file_align * file_align
    shrink = raw_size - new_raw
    if shrink <= 0:
        return
    out = bytearray(image[:raw_at]) + new + bytes(new_raw - len(new))
    out += image[raw_at + raw_size:]
    struct.pack_into("<I", out, header_at + 16, new_raw)
    for section in sections:
        if section[5] > raw_at:
            struct.pack_into("<I", out, section[0] + 20, section[5] - shrink)
    initialized = struct.unpack_from("<I", out, optional + 8)[0]
    struct.pack_into("<I", out, optional + 8, initialized - shrink)
    if struct.unpack_from("<I", out, optional + 64)[0]:
        struct.pack_into("<I", out, optional + 64, 0)
        struct.pack_into("<I", out, optional + 64, checksum(out, optional + 64))
    with open(module_path + ".packing", "wb") as file:
        file.write(out)
    os.replace(module_path + ".packing", module_path)
    print(f"{module_path.split('/')[-1]}: frame table {old_end - start:,} -> {len(packed):,} bytes "
          f"({left_out} FDEs of functions the link left out), file {len(image):,} -> {len(out):,}")


def checksum(image, at):
    total = 0
    for i in range(0, len(image) - 1, 2):
        if i != at and i != at + 2:
            total += image[i] | image[i + 1] << 8
            total = (total & 0xFFFF) + (total >> 16)
    if len(image) % 2:
        total += image[-1]
        total = (total & 0xFFFF) + (total >> 16)
    return ((total & 0xFFFF) + (total >> 16) + len(image)) & 0xFFFFFFFF


if __name__ == "__main__":
    try:
        main()
    except Bad as error:
        sys.exit(f"pack_frames.py: {error}")
