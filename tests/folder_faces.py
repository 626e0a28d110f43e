#!/usr/bin/env python3
"""Checks that folders meet through their faces.

    folder_faces.py [--check] [<source root>]

A faced folder <f>/ (FACED below) has one face, <f>/<f>.h: the header that
the .cpp and grammar files of the other folders include, in place of any
other header of <f>/.  The face includes the folder's public headers, the
#include "<f>/..." lines in it; a public header that brings standard
headers most users of the face do without is named in the face's comment
paragraph that starts "Public too" (to the first line that is not a
comment) and is included by name where used, so that the face stays cheap
to compile.  Every other header of <f>/ is internal to it.

Each include that breaks the rule prints as

    <rule> <file>:<line>: <code>

internal-include  a file of another source folder (.cpp, .h, .y) includes
                  an internal header of a faced folder;
face-include      a .cpp or grammar file of another source folder includes
                  a public header of a faced folder that the face already
                  brings (headers may: a face included by a header would
                  close include cycles between folders).

The tests and benchmarks are not checked: unit tests reach into the module
they test.  The X-lists (.def) are included by name wherever they are
expanded.  With --check the findings print and the exit code is 1 when
there is one; without it every finding prints, then a count, and the exit
code is 0.
"""
import os
import re
import sys

# The folders with a face; the folders whose files are checked.
FACED = ["support", "frontend", "compiler", "eval", "session", "data",
         "report", "instance", "solver", "presolve"]
SOURCE = ["support", "frontend", "compiler", "eval", "session", "data",
          "report", "instance", "solver", "presolve", "vexocbc"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"(\w+)/([^"/]+\.h)"')


def read(path):
  with open(path, encoding="utf-8") as fh:
    return fh.read()


def face_of(root, folder):
  """The headers the face of folder includes, and those it names as public
  outside it."""
  text = read(os.path.join(root, folder, folder + ".h"))
  included = set()
  for line in text.split("\n"):
    m = INCLUDE.match(line)
    if m and m.group(1) == folder:
      included.add(m.group(2))
  named = set()
  at = text.find("// Public too")
  if at >= 0:
    for line in text[at:].split("\n"):
      if not line.startswith("//"):
        break
      named.update(re.findall(folder + r"/(\w+\.h)", line))
  return included, named


def main():
  args = sys.argv[1:]
  check = "--check" in args
  args = [a for a in args if a != "--check"]
  root = args[0] if args else os.path.dirname(os.path.dirname(
      os.path.abspath(__file__)))
  faces = {f: face_of(root, f) for f in FACED}

  found = []  # (rule, path, line number, code)
  for folder in SOURCE:
    for name in sorted(os.listdir(os.path.join(root, folder))):
      if not name.endswith((".cpp", ".h", ".y")):
        continue
      path = folder + "/" + name
      for k, line in enumerate(read(os.path.join(root, path)).split("\n")):
        m = INCLUDE.match(line)
        if not m or m.group(1) == folder or m.group(1) not in faces:
          continue
        other, header = m.group(1), m.group(2)
        included, named = faces[other]
        if header == other + ".h" or header in named:
          continue
        if header not in included:
          found.append(("internal-include", path, k + 1, line.strip()))
        elif not name.endswith(".h"):
          found.append(("face-include", path, k + 1, line.strip()))

  for rule, path, line, code in found:
    print("%s %s:%d: %s" % (rule, path, line, code))
  if check:
    if found:
      print("%d findings: a .cpp file includes only the face <folder>/"
            "<folder>.h of another folder (or a header its \"Public too\" "
            "paragraph names); a header may include a header the face "
            "includes" % len(found))
    return 1 if found else 0
  print("%d findings" % len(found))
  return 0


if __name__ == "__main__":
  sys.exit(main())
