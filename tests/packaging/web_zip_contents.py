"""Checks the web page's zip's contents and unpacks it: one folder named
after the zip, which holds the page and what it loads, its READMEs, the
licence and the bundled packages' and font's licences, and nothing that
loads from another host.

Usage: web_zip_contents.py SOINSU-WEB.ZIP INTO FOLDER"""

import re
import sys
import zipfile


def main():
    zip_path, into, folder = sys.argv[1:]
    with zipfile.ZipFile(zip_path) as archive:
        names = sorted(name for name in archive.namelist() if not name.endswith("/"))
        expected = [f"{folder}/{name}" for name in (
            "LICENSE.txt", "README.ja.txt", "README.txt", "THIRD-PARTY-LICENSES.txt", "font.css", "index.html",
            "page.js", "soinsu.js", "xterm.css")]
        if names != expected:
            sys.exit(f"the zip holds {names}, not {expected}")
        for name in ("index.html", "page.js", "soinsu.js", "xterm.css", "font.css"):
            text = archive.read(f"{folder}/{name}").decode("utf-8", "replace")
            for address in re.findall(r"""(?:src|href)\s*=\s*["'](?:https?:)?//[^"']+""", text):
                sys.exit(f"{name} loads from another host: {address}")
        archive.extractall(into)


if __name__ == "__main__":
    main()
