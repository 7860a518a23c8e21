"""Checks the Windows zip's contents and unpacks it: one folder named after
the zip, which holds soinsu.exe, README.txt, README.ja.txt and
LICENSE.txt; the texts have CR LF line ends throughout, the Japanese one is
UTF-8 with a byte order mark and says that full-width digits end the
session; soinsu.exe is executable (755) for whoever unpacks it where modes
count.

Usage: zip_contents.py SOINSU.ZIP INTO FOLDER"""

import sys
import zipfile


def main():
    zip_path, into, folder = sys.argv[1:]
    with zipfile.ZipFile(zip_path) as archive:
        names = sorted(name for name in archive.namelist() if not name.endswith("/"))
        expected = [f"{folder}/{name}" for name in ("LICENSE.txt", "README.ja.txt", "README.txt", "soinsu.exe")]
        if names != expected:
            sys.exit(f"the zip holds {names}, not {expected}")
        for text in ("LICENSE.txt", "README.txt", "README.ja.txt"):
            data = archive.read(f"{folder}/{text}")
            if data.count(b"\n") == 0 or data.count(b"\n") != data.count(b"\r\n"):
                sys.exit(f"{text} has line ends other than CR LF")
        japanese = archive.read(f"{folder}/README.ja.txt")
        if not japanese.startswith(b"\xef\xbb\xbf"):
            sys.exit("README.ja.txt does not start with the UTF-8 byte order mark")
        if "全角数字" not in japanese.decode("utf-8-sig"):
            sys.exit("README.ja.txt does not say that full-width digits end the session")
        mode = archive.getinfo(f"{folder}/soinsu.exe").external_attr >> 16 & 0o7777
        if mode != 0o755:
            sys.exit(f"soinsu.exe has the mode {mode:o} in the zip, not 755")
        archive.extractall(into)


if __name__ == "__main__":
    main()
