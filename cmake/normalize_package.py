"""Makes each package named the same bytes wherever it is built.

CPack takes from the files it packs what a build may vary: the members of
a Debian package (an ar archive) get the modes of the files CPack made,
which the umask shapes, and a zip's entries come in the order the file
system lists them. This gives every ar member the mode 644, as dpkg-deb
does, and writes a zip again with its entries sorted by name, each
with its mode and the time SOURCE_DATE_EPOCH names, in UTC.

Usage: normalize_package.py PACKAGE..."""

import datetime
import os
import sys
import time
import zipfile


def normalize_ar(data):
    at = 8
    while at < len(data):
        # A member's header: name 16, time 12, owner 6, group 6, mode 8,
        # size 10 and a magic 2 bytes; then the member, padded to an even
        # length.
        data[at + 40 : at + 48] = b"100644  "
        size = int(data[at + 48 : at + 58])
        at += 60 + size + size % 2
    return data


def normalize_zip(path):
    # Outside a git checkout there is no commit's time: the time it is made.
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", int(time.time())))
    # A zip's times run from 1980.
    when = max(datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc),
               datetime.datetime(1980, 1, 1, tzinfo=datetime.timezone.utc))
    with zipfile.ZipFile(path) as source:
        entries = sorted(source.infolist(), key=lambda entry: entry.filename)
        contents = [(entry, source.read(entry)) for entry in entries]
    with zipfile.ZipFile(path, "w") as rewritten:
        for entry, content in contents:
            info = zipfile.ZipInfo(entry.filename, when.timetuple()[:6])
            info.create_system = 3  # Unix, so that the mode below is read
            folder = entry.filename.endswith("/")
            mode = 0o755 if folder or entry.external_attr >> 16 & 0o111 else 0o644
            info.external_attr = (mode | (0o040000 if folder else 0o100000)) << 16
            info.compress_type = zipfile.ZIP_DEFLATED if content else zipfile.ZIP_STORED
            rewritten.writestr(info, content, compresslevel=9)


for package in sys.argv[1:]:
    with open(package, "rb") as read:
        data = bytearray(read.read())
    if data[:8] == b"!<arch>\n":
        with open(package, "wb") as written:
            written.write(normalize_ar(data))
    elif data[:4] == b"PK\x03\x04":
        normalize_zip(package)
    else:
        sys.exit(f"{package}: neither an ar archive nor a zip")
