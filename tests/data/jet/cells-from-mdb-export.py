#!/usr/bin/env python3
"""Writes down, once, what mdb-export (mdbtools) reads in each file here, in the form
test_import's "cells" test compares our import by, and shows each cell where it and our
import differ.

    cells-from-mdb-export.py PROJEKAT_DB OUT_DIR FILE...

For each FILE it imports the file with `PROJEKAT_DB import` into OUT_DIR, puts mdb-export's
values of every table into a SQLite copy with the same declared types (so the same
conversions apply), and prints per table the rows and the digest of each side, then every
row that is not on both sides. A file mdb-export cannot open is said so.

A table's digest: each cell as text (NULL as \\N; a blob as upper-case hex; a number as
SQLite's CAST(... AS TEXT); a text with \\ \\t \\n \\r escaped as \\\\ \\t \\n \\r), the
cells of a row joined by a tab, the rows sorted by their UTF-8 bytes and joined by a line
feed, SHA-256 of that, its first 16 hexadecimal digits.
"""
import csv
import hashlib
import io
import os
import sqlite3
import subprocess
import sys

NULL = "\x01NULL\x01"
csv.field_size_limit(1 << 30)


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def rows_of(db, table):
    cols = [r[1] for r in db.execute(f'SELECT * FROM pragma_table_info("{table}")')]
    cells = ", ".join(
        f"""CASE typeof("{c}") WHEN 'null' THEN NULL WHEN 'blob' THEN hex("{c}") ELSE CAST("{c}" AS TEXT) END""" for c in cols)
    out = []
    for row in db.execute(f'SELECT {cells} FROM "{table}"'):
        out.append("\t".join("\\N" if v is None else escape(v) for v in row).encode())
    return sorted(out)


def digest(rows):
    return hashlib.sha256(b"\n".join(rows)).hexdigest()[:16]


def main():
    tool, out_dir, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(out_dir, exist_ok=True)
    for path in files:
        name = os.path.basename(path)
        ours_path = os.path.join(out_dir, name + ".db")
        if os.path.exists(ours_path):
            os.remove(ours_path)
        subprocess.run([tool, "import", path, ours_path], check=True, stdout=subprocess.DEVNULL)
        ours = sqlite3.connect(ours_path)
        tables = [r[0] for r in ours.execute(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid")]
        theirs = sqlite3.connect(":memory:")
        for table in tables:
            ours_rows = rows_of(ours, table)
            info = list(ours.execute(f'SELECT name, type FROM pragma_table_info("{table}")'))
            theirs.execute(f'CREATE TABLE "{table}" (' + ", ".join(f'"{n}" {t}' for n, t in info) + ")")
            export = subprocess.run(["mdb-export", "-0", NULL, "-b", "hex", "-T", "%Y-%m-%d %H:%M:%S", path, table],
                                    capture_output=True)
            if export.returncode != 0:
                print(f"{name}\t{table}\t{len(ours_rows)}\t{digest(ours_rows)}\tmdb-export cannot read it: "
                      f"{export.stderr.decode(errors='replace').strip()[:80]}")
                continue
            reader = csv.reader(io.StringIO(export.stdout.decode("utf-8", errors="surrogateescape"), newline=""))
            next(reader)
            for record in reader:
                values = []
                for (column, declared), v in zip(info, record):
                    if v == NULL:
                        values.append(None)
                    elif declared == "DATE":
                        values.append(v[:-9] if v.endswith(" 00:00:00") else v)
                    elif declared == "BLOB":
                        values.append(bytes.fromhex(v))
                    else:
                        values.append(v)
                theirs.execute(f'INSERT INTO "{table}" VALUES (' + ", ".join("?" * len(values)) + ")", values)
            theirs_rows = rows_of(theirs, table)
            same = "same" if theirs_rows == ours_rows else "DIFFERENT"
            print(f"{name}\t{table}\t{len(ours_rows)}\t{digest(ours_rows)}\tmdb-export: {len(theirs_rows)} {digest(theirs_rows)} {same}")
            a, b = set(ours_rows), set(theirs_rows)
            for r in sorted(a - b):
                print("   ours:       " + r.decode()[:300])
            for r in sorted(b - a):
                print("   mdb-export: " + r.decode(errors="replace")[:300])


if __name__ == "__main__":
    main()
