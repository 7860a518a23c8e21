"""cmake/normalize_package.py on packages made here as a build could leave
them: a zip's entries in the order a file system happened to list them,
with the modes and times of the builder's files, and an ar archive whose
members have the modes a umask gave. What it writes must be the same
whatever those were: the entries sorted, folders and executables 755,
other files 644, every time SOURCE_DATE_EPOCH's.

Usage: normalize_test.py NORMALIZE_PACKAGE_PY"""

import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

EPOCH = 1700000000  # 2023-11-14 22:13:20 UTC, an even second


def normalized(path):
    subprocess.run([sys.executable, NORMALIZE, path], check=True, env=dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH)))


class Zips(unittest.TestCase):
    # (name, mode as the build left it), in the order a file system listed them
    ENTRIES = [("pkg/soinsu.exe", 0o700), ("pkg/README.txt", 0o600), ("pkg/", 0o700), ("pkg/LICENSE.txt", 0o640)]

    def test_entries_sorted_with_fixed_modes_and_times(self):
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "package.zip")
            with zipfile.ZipFile(path, "w") as archive:
                for name, mode in self.ENTRIES:
                    info = zipfile.ZipInfo(name, (2026, 12, 31, 23, 59, 58))
                    info.create_system = 3
                    info.external_attr = (mode | (0o040000 if name.endswith("/") else 0o100000)) << 16
                    archive.writestr(info, b"" if name.endswith("/") else name.encode())
            normalized(path)
            with zipfile.ZipFile(path) as archive:
                entries = archive.infolist()
                self.assertEqual([entry.filename for entry in entries], sorted(name for name, _ in self.ENTRIES))
                modes = {entry.filename: entry.external_attr >> 16 & 0o7777 for entry in entries}
                self.assertEqual(modes, {"pkg/": 0o755, "pkg/LICENSE.txt": 0o644, "pkg/README.txt": 0o644,
                                         "pkg/soinsu.exe": 0o755})
                self.assertEqual({entry.date_time for entry in entries}, {(2023, 11, 14, 22, 13, 20)})
                self.assertEqual(archive.read("pkg/soinsu.exe"), b"pkg/soinsu.exe")


class ArArchives(unittest.TestCase):
    def test_every_member_644(self):
        def member(name, mode, content):
            header = f"{name:<16}{0:<12}{0:<6}{0:<6}{mode:<8o}{len(content):<10}`\n".encode()
            return header + content + (b"\n" if len(content) % 2 else b"")

        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "package.deb")
            with open(path, "wb") as package:
                package.write(b"!<arch>\n" + member("debian-binary", 0o100600, b"2.0\n")
                              + member("data.tar.xz", 0o100700, b"odd"))
            normalized(path)
            with open(path, "rb") as package:
                data = package.read()
            self.assertEqual([data[at + 40:at + 48] for at in (8, 8 + 60 + 4)], [b"100644  ", b"100644  "])
            self.assertTrue(data.endswith(b"odd\n"))


if __name__ == "__main__":
    NORMALIZE = sys.argv.pop(1)
    unittest.main(verbosity=2)
