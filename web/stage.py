"""Puts a browser build in its served form: the program's files renamed after
their content (so a browser may keep them for good), the page pointed at those
names, and a gzip copy of every file for servers that send it as it is."""
import gzip
import hashlib
import json
import os
import shutil
import sys

tree, out = sys.argv[1], sys.argv[2]
os.makedirs(out, exist_ok=True)
for old in os.listdir(out):
    os.remove(os.path.join(out, old))

names = {}
for name in ("plimwick.js", "plimwick.wasm", "plimwick.data"):
    with open(os.path.join(tree, name), "rb") as f:
        body = f.read()
    stem, ext = name.split(".", 1)
    hashed = "%s.%s.%s" % (stem, hashlib.sha256(body).hexdigest()[:12], ext)
    names[name] = hashed
    with open(os.path.join(out, hashed), "wb") as f:
        f.write(body)

# The tunes stay out of the packed data (web.cmake): most of its weight, and
# nothing before the first level plays one. They are served beside it under
# content names, listed for the page by their path in the program's file
# system, and fetched once the program runs (web/pre.js).
data_dir = ""
with open(os.path.join(tree, "CMakeCache.txt"), encoding="utf-8") as f:
    for line in f:
        if line.startswith("PLIM_WEB_DATA:"):
            data_dir = line.split("=", 1)[1].strip()
if not os.path.isdir(data_dir):
    sys.exit("stage.py: no PLIM_WEB_DATA folder in %s" % tree)
for folder, _, files in sorted(os.walk(data_dir)):
    for name in sorted(files):
        if not name.endswith(".ogg"):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            body = f.read()
        hashed = "%s.%s.ogg" % (name[:-4], hashlib.sha256(body).hexdigest()[:12])
        rel = os.path.relpath(os.path.join(folder, name), data_dir).replace(os.sep, "/")
        names["/data/" + rel] = hashed
        with open(os.path.join(out, hashed), "wb") as f:
            f.write(body)

with open(os.path.join(tree, "plimwick.html"), encoding="utf-8") as f:
    page = f.read()
for marker in ("/*PLIM_FILES*/{}",):
    if marker not in page:
        sys.exit("stage.py: the page lacks %s" % marker)
page = page.replace("/*PLIM_FILES*/{}", json.dumps(names, sort_keys=True))
with open(os.path.join(out, "index.html"), "w", encoding="utf-8") as f:
    f.write(page)

for name in sorted(os.listdir(out)):
    path = os.path.join(out, name)
    with open(path, "rb") as f, open(path + ".gz", "wb") as raw, \
            gzip.GzipFile(fileobj=raw, mode="wb", compresslevel=9, mtime=0) as g:
        shutil.copyfileobj(f, g)
    print("%-36s %9d bytes, %9d gzip" % (name, os.path.getsize(path), os.path.getsize(path + ".gz")))
