# SPDX-License-Identifier: MIT
"""Checks the arrays of a linked ELF program against the bytes they must
hold, read from the program's own sections, with no tool of the toolchain
that built it:
  elf_arrays.py <program> <align> <section or -> <symbol>=<file>[@<offset>]...
Each symbol must be defined once with the size and bytes of <file> from
<offset> (default 0) to its end, in an allocated section that is neither
writable nor executable (the named one, when given), at an address that
<align> divides; the program's stack must not be executable. Prints each
fault and exits 1 when there is one."""
import struct
import sys

SHF_WRITE, SHF_ALLOC, SHF_EXECINSTR = 1, 2, 4
SHT_SYMTAB, SHT_NOBITS = 2, 8
PT_GNU_STACK, PF_X = 0x6474E551, 1


def read_elf(path):
    with open(path, "rb") as f:
        image = f.read()
    if image[:4] != b"\x7fELF":
        sys.exit(f"{path}: not an ELF file")
    wide = image[4] == 2
    order = "<" if image[5] == 1 else ">"
    if wide:
        (phoff, shoff) = struct.unpack_from(order + "QQ", image, 32)
        (phentsize, phnum, shentsize, shnum, shstrndx) = struct.unpack_from(
            order + "HHHHH", image, 54)
    else:
        (phoff, shoff) = struct.unpack_from(order + "II", image, 28)
        (phentsize, phnum, shentsize, shnum, shstrndx) = struct.unpack_from(
            order + "HHHHH", image, 42)
    sections = []
    for i in range(shnum):
        at = shoff + i * shentsize
        if wide:
            name, kind, flags, addr, offset, size, link = struct.unpack_from(
                order + "IIQQQQI", image, at)
            entsize = struct.unpack_from(order + "Q", image, at + 56)[0]
        else:
            name, kind, flags, addr, offset, size, link = struct.unpack_from(
                order + "IIIIIII", image, at)
            entsize = struct.unpack_from(order + "I", image, at + 36)[0]
        sections.append(dict(name=name, kind=kind, flags=flags, addr=addr,
                             offset=offset, size=size, link=link,
                             entsize=entsize))
    names = sections[shstrndx]

    def string(table, at):
        start = table["offset"] + at
        return image[start:image.index(b"\0", start)].decode()

    for section in sections:
        section["name"] = string(names, section["name"])
    symbols = {}
    for section in sections:
        if section["kind"] != SHT_SYMTAB:
            continue
        strings = sections[section["link"]]
        for at in range(section["offset"], section["offset"] + section["size"],
                        section["entsize"]):
            if wide:
                name, info, other, shndx, value, size = struct.unpack_from(
                    order + "IBBHQQ", image, at)
            else:
                name, value, size, info, other, shndx = struct.unpack_from(
                    order + "IIIBBH", image, at)
            if shndx == 0 or shndx >= len(sections):
                continue
            symbols.setdefault(string(strings, name), []).append(
                (value, size, shndx))
    stack_exec = False
    for i in range(phnum):
        at = phoff + i * phentsize
        kind = struct.unpack_from(order + "I", image, at)[0]
        flags_at = at + 4 if wide else at + 24
        if kind == PT_GNU_STACK:
            stack_exec = bool(struct.unpack_from(order + "I", image,
                                                 flags_at)[0] & PF_X)
    return image, sections, symbols, stack_exec


def main():
    program, align, wanted_section = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    image, sections, symbols, stack_exec = read_elf(program)
    faults = []
    if stack_exec:
        faults.append("the stack is executable")
    for entry in sys.argv[4:]:
        symbol, source = entry.split("=", 1)
        offset = 0
        if "@" in source:
            source, at = source.rsplit("@", 1)
            offset = int(at)
        with open(source, "rb") as f:
            expected = f.read()[offset:]
        found = symbols.get(symbol, [])
        if len(found) != 1:
            faults.append(f"{symbol}: defined {len(found)} times")
            continue
        value, size, shndx = found[0]
        section = sections[shndx]
        if size != len(expected):
            faults.append(f"{symbol}: {size} bytes, not {len(expected)}")
            continue
        flags = section["flags"]
        if (not flags & SHF_ALLOC or flags & (SHF_WRITE | SHF_EXECINSTR) or
                section["kind"] == SHT_NOBITS):
            faults.append(f"{symbol}: in {section['name']}, not read-only data")
            continue
        if wanted_section != "-" and section["name"] != wanted_section:
            faults.append(f"{symbol}: in {section['name']}, not {wanted_section}")
        if value % align != 0:
            faults.append(f"{symbol}: at {value:#x}, not {align}-aligned")
        start = section["offset"] + value - section["addr"]
        if image[start:start + size] != expected:
            faults.append(f"{symbol}: other bytes than {source}")
    for fault in faults:
        print(f"{program}: {fault}")
    sys.exit(1 if faults else 0)


main()
