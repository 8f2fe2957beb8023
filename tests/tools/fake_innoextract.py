"""Stand-in for innoextract in tests: the "setup program" is a zip archive, and the files named with
--include are copied from it into --output-dir under their setup paths."""
import os
import sys
import zipfile

args = sys.argv[1:]
assert args[:3] == ["--silent", "--extract", "--output-dir"], args
output, rest = args[3], args[4:]
includes = []
while rest[0] == "--include":
    includes.append(rest[1])
    rest = rest[2:]
(setup,) = rest
with zipfile.ZipFile(setup) as archive:
    for name in includes:
        if name in archive.namelist():
            archive.extract(name, output)
