#!/usr/bin/python3
"""Checks the package's copyright file as installed: machine-readable (DEP-5), Kosmara under the
GPL version 3 or later, every library Kosmara links named, every licence named with its text, and
the acknowledgement the libjpeg licence asks for.

Usage: check-copyright.py <build folder> <system prefix>
Installs the "licence" component of the build into a temporary folder and reads the file there.
Exits 77 (skipped) when Debian's python3-debian is missing."""
import os
import subprocess
import sys
import tempfile

try:
    from debian import copyright as dep5
except ImportError:
    print("python3-debian is missing")
    sys.exit(77)

LIBRARIES = ["FreeImage", "Qt 6", "libjpeg-turbo", "CHMLIB", "libpng", "LibTIFF", "zlib", "OpenJPEG",
             "LibRaw", "OpenEXR", "Imath", "libwebp", "jxrlib", "libheif", "libde265", "libaom", "dav1d",
             "x265"]
IJG = "This software is based in part on the work of the Independent JPEG Group."


def main(build, prefix):
    failures = []
    with tempfile.TemporaryDirectory() as dest:
        subprocess.run(["cmake", "--install", build, "--component", "licence"], check=True,
                       env=dict(os.environ, DESTDIR=dest), stdout=subprocess.DEVNULL)
        path = dest + prefix + "/share/doc/kosmara/copyright"
        if not os.path.isfile(path):
            print("not installed: " + prefix + "/share/doc/kosmara/copyright")
            return 1
        with open(path, encoding="utf-8") as f:
            text = f.read()
    parsed = dep5.Copyright(text.splitlines(True), strict=True)
    header = parsed.header
    if header.upstream_name != "Kosmara":
        failures.append("Upstream-Name is not Kosmara")
    if "@" in (header.source or "@"):
        failures.append("Source is not configured: " + str(header.source))
    everything = parsed.find_files_paragraph("any/file")
    if not everything or everything.license.synopsis != "GPL-3.0+":
        failures.append("the files are not under GPL-3.0+")
    comment = " ".join((header.comment or "").split())
    for name in LIBRARIES:
        if name not in comment:
            failures.append("library not named: " + name)
    if IJG not in comment:
        failures.append("the libjpeg acknowledgement is missing")
    texts = {p.license.synopsis: p.license.text for p in parsed.all_license_paragraphs()}
    for name in ["GPL-3.0+", "GPL-3", "LGPL-3", "LGPL-3+", "GPL-2+", "LGPL-2.1+", "LGPL-2.1", "IJG", "BSD-2-clause",
                 "BSD-3-clause", "Zlib", "libpng", "libtiff"]:
        if not texts.get(name, "").strip():
            failures.append("licence without its text: " + name)
        elif name not in text.split("Files: *")[0] and name not in ("GPL-3.0+",):
            failures.append("licence named by no library: " + name)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
