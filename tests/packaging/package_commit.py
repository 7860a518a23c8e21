"""Checks that each package names the commit it was built from in full,
as the README tells a user to find it: the Debian package in its
changelog, a zip in its README.txt, the npm tarball as gitHead in its
package.json. An abbreviated commit, "-modified" or "unknown" fails.

Usage: package_commit.py COMMIT PACKAGE..."""

import gzip
import io
import json
import re
import sys
import tarfile
import zipfile

from package_times import ar_members


def named_commits(path):
    """The commits the package names where it names its commit."""
    with open(path, "rb") as package:
        data = package.read()
    if data[:8] == b"!<arch>\n":
        for name, _, member in ar_members(data):
            if name.startswith("data.tar"):
                with tarfile.open(fileobj=io.BytesIO(member)) as archive:
                    changelog = archive.extractfile("./usr/share/doc/soinsu/changelog.Debian.gz").read()
                return re.findall(r"Built from commit (\S+?)\.?$", gzip.decompress(changelog).decode(), re.M)
        return []
    if data[:4] == b"PK\x03\x04":
        with zipfile.ZipFile(path) as archive:
            readme = next(name for name in archive.namelist() if name.endswith("/README.txt"))
            return re.findall(r"commit\s+(\S+?)\.?(?:\s|$)", archive.read(readme).decode("utf-8-sig"))
    with tarfile.open(path) as archive:
        return [json.load(archive.extractfile("package/package.json"))["gitHead"]]


def main():
    commit = sys.argv[1]
    if not re.fullmatch(r"[0-9a-f]{40}", commit):
        sys.exit(f"{commit!r} is no full commit")
    wrong = []
    for path in sys.argv[2:]:
        named = named_commits(path)
        if named != [commit]:
            wrong.append(f"{path} names {named}, not [{commit!r}]")
    if wrong:
        sys.exit("\n".join(wrong))
    print(f"-- each of {len(sys.argv) - 2} package(s) names commit {commit}")


main()
