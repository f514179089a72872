"""Reads the tab-separated output of `quillbook-cli inspect`: the sheet lines
and, with --cells, one line per stored cell (row col kind value display merged,
with backslash escapes). Shared by the differential tests."""
import subprocess


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"\\": "\\", "t": "\t", "r": "\r", "n": "\n"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def run_inspect(cli, path, *options):
    """([(name, visible)], {(row, col): (kind, value text, display, merged)})."""
    run = subprocess.run([cli, "inspect", path, *options], capture_output=True)
    if run.returncode != 0:
        raise RuntimeError("inspect failed: " + run.stderr.decode("utf-8", "replace").strip())
    sheets, cells = [], {}
    for line in run.stdout.decode("utf-8").split("\n"):
        if not line:
            continue
        f = line.split("\t")
        if f[0] == "sheet":
            sheets.append((unescape(f[2]), f[3] == "visible"))
        else:
            cells[(int(f[0]), int(f[1]))] = (f[2], unescape(f[3]), unescape(f[4]), f[5] == "1")
    return sheets, cells


def inspect_cells(cli, path):
    """The sheets, the first sheet's cells as {(row, col): (kind, value, merged)}
    with numbers as floats and Booleans as 0/1, and their display texts."""
    sheets, stored = run_inspect(cli, path, "--cells")
    cells, display = {}, {}
    for key, (kind, value, shown, merged) in stored.items():
        if kind in ("number", "datetime"):
            value = float(value)
        elif kind == "bool":
            value = int(value)
        cells[key] = (kind, value, merged)
        display[key] = shown
    return sheets, cells, display


def same_cell(a, b, relative):
    """Same kind and merged flag; numbers equal within the relative tolerance."""
    if a[0] != b[0] or a[2] != b[2]:
        return False
    if a[0] in ("number", "datetime"):
        return abs(a[1] - b[1]) <= relative * max(1.0, abs(b[1]))
    return a[1] == b[1]
