#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""End-to-end cases: the built program run in a fresh directory, with its
exit status, standard output, standard error, bitmap.inc and any temporary
left beside it compared whole with what the case expects.

    end_to_end.py --list
    end_to_end.py <case> posix|windows <command...>

<command> runs the program: the program itself, or an emulator and its
arguments followed by the program (qemu-s390x, wine). On Windows,
bitmap.inc and standard output are text files whose lines end in CRLF;
every other byte is the same. A case that cannot be had on a platform is
skipped there (status 77), saying why.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bitmap_file import DATA_LIMIT, HEADER_SIZE, bitmap_file, data  # noqa: E402

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
SKIPPED = 77

USAGE = b"USAGE:\n  vornix { file1.bin file2.bin ... fileN.bin }\n\n"
NOT_WRITTEN = b"ERROR: [bitmap.inc] CANNOT BE WRITTEN\n"
BANNER = (b"//\n// BITMAP DEFINITION\n// this section is auto-generated, do NOT edit.\n"
          b"//\n// - Quennick, 2000\n\n")


def not_found(name):
    return b"ERROR: [" + os.fsencode(name) + b"] FILE NOT FOUND\n"


def block(index, file_bytes):
    """The block that converting a file holding `file_bytes` under `index`
    gives, written the obvious way, one value at a time."""
    head = file_bytes[:4].ljust(4, b"\0")
    body = file_bytes[HEADER_SIZE:HEADER_SIZE + DATA_LIMIT]
    name = "bitmap%02x" % index
    text = "#define %sWidth  %d\n#define %sHeight %d\n#define %sSize   %d\n\n" % (
        name, head[0] * 256 + head[1], name, head[2] * 256 + head[3], name, len(body))
    text += "BYTE %s[%d] =\n{" % (name, len(body))
    if not body:
        text += "\n"
    for at, value in enumerate(body):
        if at % 8 == 0:
            text += "\n  "
        text += "0x%02x, " % value if at + 1 < len(body) else "0x%02x\n" % value
    return BANNER + (text + "};\n\n").encode()


# What a case's files are, beside bytes for a regular file.
DIRECTORY = "directory"


def symlink(target):
    return ("symlink", target)


# What a case expects of bitmap.inc, beside bytes for its exact contents.
CONVERTED = "the blocks of the files that exist"  # the default
KEPT = "the previous bitmap.inc, unchanged"
ABSENT = "no bitmap.inc"
EMPTY_DIRECTORY = "bitmap.inc still an empty directory"
SAME_LINK = "bitmap.inc still the same symbolic link"


class Case:
    def __init__(self, name, args, files=None, status=0, out=None, inc=CONVERTED,
                 stdout="captured", file_size_limit=0, posix_only=None):
        self.name = name
        self.args = args
        self.files = files or {}
        self.status = status
        self.out = out  # None: the error lines of the files that do not exist
        self.inc = inc
        self.stdout = stdout  # captured, closed or full (/dev/full)
        self.file_size_limit = file_size_limit
        self.posix_only = posix_only  # why Windows cannot have the case

    def converted(self):
        """Standard output and bitmap.inc of a run over the case's files."""
        out, inc = [], []
        for index, arg in enumerate(self.args):
            content = self.files.get(arg)
            if isinstance(content, bytes):
                inc.append(block(index, content))
            else:
                out.append(not_found(arg))
        return b"".join(out) + b"\n", b"".join(inc)


SMALL = bitmap_file(8, 2, b"\x81\x42\xff", rest_of_header=b"\x5a")  # 3 bytes of data
NINE = bitmap_file(16, 1, bytes(range(1, 10)))
FULL = bitmap_file(256, 256, b"\x7e" * DATA_LIMIT, rest_of_header=b"\x7e")
HEADER_ONLY = bitmap_file(2, 32771, rest_of_header=b"\xff")
# A full bitmap gives a block of about 209 KB, past this limit.
SMALL_FILE_LIMIT = 100000


def examples():
    files = {}
    for name in ("checker.bin", "smiley.bin", "arrow.bin"):
        with open(os.path.join(EXAMPLES, name), "rb") as example:
            files[name] = example.read()
    return files


def sized(size, seed):
    """A file of `size` bytes in all, header included, from `seed`."""
    return bitmap_file(seed % 256 + 256, seed * 7 % 256, data(DATA_LIMIT + 100, seed))[:size]


def no_data_blocks():
    text = b""
    for index, (width, height) in enumerate([(0, 0), (2, 32771)]):
        text += BANNER + ("#define bitmap%02dWidth  %d\n#define bitmap%02dHeight %d\n"
                          "#define bitmap%02dSize   0\n\nBYTE bitmap%02d[0] =\n{\n};\n\n" %
                          (index, width, index, height, index, index)).encode()
    return text


SIZES = [0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 32768, 32783, 32784, 32785, 100000]
NAMES = {"dash": "-", "dash_h": "-h", "dash_dash_help": "--help",
         "percent": "%s%n%d.bin", "space": "with space.bin", "non_utf8": b"\xff\xfe\x80.bin"}
NON_UTF8 = "Windows takes file names as UTF-16; these bytes are no UTF-8 text"
NO_DEVICES = "Windows has no /dev/full or /dev/null to link bitmap.inc to"
UNICODE = "bildchen-\u00fc-\u65e5\u672c.bin"
OLDER = b"an older run's output, longer than nothing\n"


def cases():
    table = [
        Case("usage", [], status=1, out=USAGE, inc=ABSENT),
        Case("usage_keeps_output", [], {"bitmap.inc": b"keep me\n"}, status=1, out=USAGE,
             inc=KEPT),
        Case("examples", ["checker.bin", "smiley.bin", "arrow.bin"], examples()),
        Case("in_order", ["a.bin", "b.bin", "a.bin"],
             {"a.bin": SMALL, "b.bin": NINE, "bitmap.inc": OLDER}),
        # File sizes around the header, the eight values of a line and the
        # data limit; an older bitmap.inc is replaced.
        Case("sizes", ["size%d.bin" % size for size in SIZES],
             dict({"size%d.bin" % size: sized(size, size % 251) for size in SIZES},
                  **{"bitmap.inc": OLDER})),
        Case("no_data", ["empty.bin", "header.bin"],
             {"empty.bin": b"", "header.bin": HEADER_ONLY}, inc=no_data_blocks()),
        Case("missing_keeps_index", ["a.bin", "missing.bin", "b.bin"],
             {"a.bin": SMALL, "b.bin": NINE}),
        Case("missing_and_directory", ["checker.bin", "missing.bin", "folder", "smiley.bin"],
             dict(examples(), folder=DIRECTORY)),
        Case("all_missing", ["x.bin", "y.bin"], {"bitmap.inc": b"stale\n"}, inc=b""),
        Case("all_missing_or_directory", ["missing.bin", "folder"], {"folder": DIRECTORY},
             inc=b""),
        # /proc/self/mem opens, and reading its first page fails with EIO.
        Case("unreadable", ["folder", "a.bin", "/proc/self/mem", "a.bin"],
             {"folder": DIRECTORY, "a.bin": SMALL}),
        Case("unicode_names", [UNICODE, "fehlt-\u00fc-\u65e5\u672c.bin", UNICODE],
             {UNICODE: examples()["smiley.bin"]}),
        # 300 arguments: indices past 0xff get three digits.
        Case("many_files", ["checker.bin", "smiley.bin", "arrow.bin"] * 100, examples()),
        # 70,000 arguments: positions and indices past 0xffff.
        Case("arguments_past_16_bits", ["a"] * 70000, {"a": SMALL},
             posix_only="a Windows command line holds at most 32767 characters"),
        Case("output_directory", ["a.bin", "missing.bin"],
             {"bitmap.inc": DIRECTORY, "a.bin": SMALL}, status=2, out=NOT_WRITTEN,
             inc=EMPTY_DIRECTORY),
        Case("output_full_device", ["a.bin", "missing.bin", "a.bin"],
             {"bitmap.inc": symlink("/dev/full"), "a.bin": SMALL}, status=2,
             out=not_found("missing.bin") + b"\n" + NOT_WRITTEN, inc=SAME_LINK,
             posix_only=NO_DEVICES),
        # Six full blocks pass the writer's first 1 MiB piece, so the output
        # is sent in several writes; a device takes them and stays a link.
        Case("output_null_device", ["full.bin"] * 6,
             {"bitmap.inc": symlink("/dev/null"), "full.bin": FULL}, inc=SAME_LINK,
             posix_only=NO_DEVICES),
        Case("failed_write_keeps_previous", ["small.bin", "full.bin", "missing.bin", "small.bin"],
             {"small.bin": SMALL, "full.bin": FULL, "bitmap.inc": b"an older run's output\n"},
             status=2, out=not_found("missing.bin") + b"\n" + NOT_WRITTEN, inc=KEPT,
             file_size_limit=SMALL_FILE_LIMIT),
        Case("failed_write_leaves_none", ["full.bin"], {"full.bin": FULL}, status=2,
             out=b"\n" + NOT_WRITTEN, inc=ABSENT, file_size_limit=SMALL_FILE_LIMIT),
        Case("within_file_size_limit", ["small.bin", "missing.bin"], {"small.bin": SMALL},
             file_size_limit=SMALL_FILE_LIMIT),
        # Standard output closed or on a full device: status 3 and a complete
        # bitmap.inc; an opened file must not have become standard output.
        Case("stdout_closed",
             ["checker.bin"] + ["m%d.bin" % i for i in range(1, 51)] + ["smiley.bin"],
             examples(), status=3, stdout="closed"),
        Case("stdout_full", ["checker.bin", "missing.bin", "smiley.bin"], examples(),
             status=3, stdout="full"),
    ]
    # Every argument is a path, printed back exactly, whether it exists or not.
    for label, name in NAMES.items():
        only = NON_UTF8 if isinstance(name, bytes) else None
        table.append(Case("name_%s_missing" % label, [name], inc=b"", posix_only=only))
        table.append(Case("name_%s_present" % label, [name], {name: NINE}, posix_only=only))
    return table


def make_files(directory, files):
    for name, content in files.items():
        path = os.path.join(os.fsencode(directory), os.fsencode(name))
        if content == DIRECTORY:
            os.mkdir(path)
        elif isinstance(content, tuple):
            os.symlink(content[1], path)
        else:
            with open(path, "wb") as out:
                out.write(content)


def run(case, command, directory, capture):
    """Runs the program over the case; its status, standard output and
    standard error."""
    # Closing standard output and the file size limit are had through the
    # child's start on the POSIX system that runs the tests.
    def limit():
        if case.stdout == "closed":
            os.close(1)
        if case.file_size_limit:
            import resource
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE,
                               (case.file_size_limit, case.file_size_limit))
    needs_limit = case.stdout == "closed" or case.file_size_limit
    out_path, err_path = os.path.join(capture, "out"), os.path.join(capture, "err")
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        stdout = {"captured": out, "closed": None, "full": None}[case.stdout]
        full = open("/dev/full", "wb") if case.stdout == "full" else None
        try:
            process = subprocess.run(
                command + [os.fsencode(arg) for arg in case.args], cwd=directory,
                stdin=subprocess.DEVNULL, stdout=full or stdout, stderr=err,
                preexec_fn=limit if needs_limit else None, timeout=300)
        finally:
            if full:
                full.close()
    with open(out_path, "rb") as out, open(err_path, "rb") as err:
        return process.returncode, out.read(), err.read()


def check(case, windows, command):
    """The case's failures, as lines; none when it passed."""
    failures = []
    text = (lambda lf: lf.replace(b"\n", b"\r\n")) if windows else (lambda lf: lf)
    with tempfile.TemporaryDirectory() as capture, tempfile.TemporaryDirectory() as directory:
        make_files(directory, case.files)
        status, out, err = run(case, command, directory, capture)
        if status != case.status:
            failures.append("status %d, expected %d" % (status, case.status))
        expected_out, expected_inc = case.converted()
        if case.out is not None:
            expected_out = case.out
        if case.stdout == "captured" and out != text(expected_out):
            failures.append("standard output %r, expected %r" % (out[:300], text(expected_out)[:300]))
        if err:
            failures.append("standard error %r" % err[:500])
        inc = os.path.join(directory, "bitmap.inc")
        previous = case.files.get("bitmap.inc")
        if case.inc == ABSENT:
            if os.path.lexists(inc):
                failures.append("bitmap.inc exists")
        elif case.inc == EMPTY_DIRECTORY:
            if not os.path.isdir(inc) or os.listdir(inc):
                failures.append("bitmap.inc is no longer an empty directory")
        elif case.inc == SAME_LINK:
            if not os.path.islink(inc) or os.readlink(inc) != previous[1]:
                failures.append("bitmap.inc is no longer a link to %s" % previous[1])
        else:
            expected = {KEPT: previous, CONVERTED: text(expected_inc)}.get(case.inc)
            if expected is None:
                expected = text(case.inc)
            if not os.path.isfile(inc):
                failures.append("no bitmap.inc")
            else:
                with open(inc, "rb") as written:
                    got = written.read()
                if got != expected:
                    at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                              min(len(got), len(expected)))
                    failures.append("bitmap.inc of %d bytes differs from the expected %d "
                                    "from byte %d: %r" % (len(got), len(expected), at,
                                                          got[at:at + 80]))
        left = [name for name in os.listdir(directory) if name.startswith("bitmap.inc.vornix-")]
        if left:
            failures.append("temporary left: %s" % " ".join(left))
    return failures


def main(argv):
    table = {case.name: case for case in cases()}
    if argv[1:] == ["--list"]:
        print(";".join(table))
        return 0
    if len(argv) < 4 or argv[1] not in table or argv[2] not in ("posix", "windows"):
        sys.exit(__doc__.split("\n\n")[1])
    case, windows, command = table[argv[1]], argv[2] == "windows", argv[3:]
    if windows and case.posix_only:
        print("not on Windows: %s" % case.posix_only)
        return SKIPPED
    # The case runs in a directory of its own: paths from here on.
    command = [os.path.abspath(part) if os.sep in part else part for part in command]
    if shutil.which(command[0]) is None:
        sys.exit("%s: cannot be run" % command[0])
    failures = check(case, windows, command)
    for failure in failures:
        print("%s: %s" % (case.name, failure))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
