"""Checks that every time stamp in each package is the one given, in
seconds since 1970 (the last commit's, or SOURCE_DATE_EPOCH's): the ar
members of a Debian package and every entry of its control and data
archives, every entry of a zip (its DOS time read as UTC, to its two
seconds), every entry of an npm tarball but for npm's own fixed time.

Usage: package_times.py SECONDS PACKAGE..."""

import datetime
import io
import sys
import tarfile
import zipfile

# npm pack gives every entry this time, whatever the sources say.
NPM_TIME = 499162500


def ar_members(data):
    at = 8
    while at < len(data):
        name = data[at : at + 16].decode().strip().rstrip("/")
        when = int(data[at + 16 : at + 28])
        size = int(data[at + 48 : at + 58])
        yield name, when, data[at + 60 : at + 60 + size]
        at += 60 + size + size % 2


def times(path):
    """Yields (entry, seconds) for every entry of the package."""
    with open(path, "rb") as package:
        data = package.read()
    if data[:8] == b"!<arch>\n":
        for name, when, member in ar_members(data):
            yield name, when
            if name.endswith(".tar.gz") or name.endswith(".tar.xz") or name.endswith(".tar.zst"):
                with tarfile.open(fileobj=io.BytesIO(member)) as archive:
                    for entry in archive:
                        yield f"{name}:{entry.name}", entry.mtime
    elif data[:4] == b"PK\x03\x04":
        with zipfile.ZipFile(path) as archive:
            for entry in archive.infolist():
                when = datetime.datetime(*entry.date_time, tzinfo=datetime.timezone.utc)
                yield entry.filename, int(when.timestamp())
    else:
        with tarfile.open(path) as archive:
            for entry in archive:
                yield entry.name, entry.mtime


def main():
    expected = int(sys.argv[1])
    wrong = []
    for path in sys.argv[2:]:
        if path.endswith(".tgz"):
            allowed = {NPM_TIME}
        elif path.endswith(".zip"):
            allowed = {expected, expected - expected % 2}
        else:
            allowed = {expected}
        for entry, when in times(path):
            if when not in allowed:
                shown = datetime.datetime.fromtimestamp(when, datetime.timezone.utc).isoformat()
                wrong.append(f"{path}: {entry} carries {shown}")
    if wrong:
        sys.exit("\n".join(wrong[:20]))
    print(f"-- every time stamp in {len(sys.argv) - 2} package(s) is the one expected")


if __name__ == "__main__":
    main()
