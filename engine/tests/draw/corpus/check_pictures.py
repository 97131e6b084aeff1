#!/usr/bin/env python3
"""Pictures of a corpus of programs: every SVG re-parses as XML and renders with rsvg-convert to
a W x H image with dark pixels on every wire and box outline; every TikZ picture is ASCII and
compiles with pdflatex in a document that loads tikz alone.

usage: check_pictures.py DRAW_CORPUS_EXE PNG_DARK_EXE EXAMPLES_FOLDER WORK_FOLDER
Exits 77 (skipped) when rsvg-convert or pdflatex is missing, saying why."""

import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
HEAD = 'OPENQASM 3.0;\ninclude "stdgates.inc";\n'

# The drawing's own cases and the page's seven examples.
CASES = {
    "bell": HEAD + "qubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n",
    "ghz": HEAD + "qubit[40] q;\nbit[40] c;\nh q[0];\n"
    + "".join("cx q[%d], q[%d];\n" % (i, i + 1) for i in range(39)) + "c = measure q;\n",
    "rotation": HEAD + "qubit[1] q;\nrx(0.3) q[0];\n",
    "qft3": HEAD + "qubit[3] q;\nx q[2];\nh q[0];\ncp(pi/2) q[1], q[0];\ncp(pi/4) q[2], q[0];\nh q[1];\n"
    "cp(pi/2) q[2], q[1];\nh q[2];\nswap q[0], q[2];\n",
    "teleport3": HEAD + "qubit[3] q;\nbit[3] c;\nry(0.7) q[0];\nh q[1];\ncx q[1], q[2];\ncx q[0], q[1];\nh q[0];\n"
    "c[0] = measure q[0];\nc[1] = measure q[1];\nif (c[1]) x q[2];\nif (c[0]) z q[2];\nc[2] = measure q[2];\n",
    "grover": HEAD + "qubit[3] q;\nbit[3] c;\nh q;\n"
    + ("x q[1];\nh q[2];\nccx q[0], q[1], q[2];\nh q[2];\nx q[1];\nh q;\nx q;\nh q[2];\n"
       "ccx q[0], q[1], q[2];\nh q[2];\nx q;\nh q;\n") * 2 + "c = measure q;\n",
    "one_h": "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\n",
    "every_gate": HEAD + "qubit[3] q;\nid q[0];\nx q[0];\ny q[0];\nz q[0];\nh q[0];\ns q[0];\nsdg q[0];\nt q[0];\n"
    "tdg q[0];\nsx q[0];\nsxdg q[1];\nrx(pi/2) q[0];\nry(0.1) q[0];\nrz(7*pi/16) q[0];\np(pi) q[0];\n"
    "U(pi/2, 0, pi) q[0];\ncx q[2], q[0];\ncy q[0], q[1];\ncz q[0], q[1];\nch q[0], q[1];\ncp(pi/4) q[0], q[1];\n"
    "crx(pi) q[0], q[1];\ncry(0.5) q[0], q[1];\ncrz(-pi/4) q[0], q[1];\ncu(pi, 0, pi/4, 1) q[0], q[1];\n"
    "swap q[0], q[2];\nrxx(pi/4) q[0], q[1];\nryy(pi/4) q[0], q[1];\nrzz(pi/4) q[0], q[1];\nccx q[0], q[1], q[2];\n"
    "ccz q[0], q[1], q[2];\ncswap q[0], q[1], q[2];\n",
    "conditions": HEAD + "qubit[3] q;\nbit[6] c;\nc[0] = measure q[0];\nc[2] = measure q[1];\nreset q[0];\n"
    "if (c[0] == 1) { x q[0]; } else { z q[1]; }\nif (c[0] == 1 || c[2] == 1) sdg q[2];\n"
    "if (c[0] == 1 && (c[2] == 1 || c[5] == 1)) tdg q[2]; else sxdg q[2];\nif (c != 3) cx q[0], q[1];\n"
    "if (c < 5) swap q[1], q[2];\nif (c[2]) { c[1] = measure q[2]; reset q[2]; }\nif (c[1]) ccx q[0], q[1], q[2];\n",
    "wide": "OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\n" + "h q[0];\n" * 401 + "c = measure q;\n",
    "idle": "OPENQASM 3.0;\nqubit[2] q;\n",
}


def skip(why):
    print("skipped: " + why)
    sys.exit(77)


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def parse_svg(name, path):
    text = open(path, encoding="utf-8").read()
    if "\n" in text:
        fail(name + ".svg is not one line")
    try:
        return ET.fromstring(text)
    except ET.ParseError as e:
        fail(name + ".svg does not parse as XML: %s" % e)


def check_render(name, root, png, png_dark):
    """The image is W x H, with dark pixels on every wire and along the top of every box."""
    width, height = float(root.get("width")), float(root.get("height"))
    queries, what = [], []
    for wire in root.iter(SVG + "line"):
        if wire.get("class") == "qc-wire":
            queries.append((float(wire.get("x1")), float(wire.get("x2")), float(wire.get("y1"))))
            what.append("the wire of q" + wire.get("data-q"))
    for box in root.iter(SVG + "rect"):
        if box.get("class") == "qc-box":
            x, y, w = float(box.get("x")), float(box.get("y")), float(box.get("width"))
            queries.append((x + w / 4, x + 3 * w / 4, y))
            what.append("the outline of the box at (%s, %s)" % (x, y))
    done = subprocess.run([png_dark, png], input="".join("%s %s %s\n" % q for q in queries),
                          capture_output=True, text=True)
    if done.returncode != 0:
        fail(name + ".png does not read: " + done.stderr)
    lines = done.stdout.split()
    w, h = int(lines[0]), int(lines[1])
    if (w, h) not in ((round(width), round(height)), (int(width + 0.999), int(height + 0.999))):
        fail("%s.svg is %s x %s but renders %d x %d" % (name, width, height, w, h))
    for answer, item in zip(lines[2:], what):
        if answer != "1":
            fail("%s.svg: no dark pixel on %s" % (name, item))
    return sum(1 for item in what if item.startswith("the wire"))


def main():
    if len(sys.argv) != 5:
        fail(__doc__)
    exe, png_dark, examples, work = sys.argv[1:]
    if shutil.which("rsvg-convert") is None:
        skip("rsvg-convert is missing (Debian librsvg2-bin; scripts/setup installs it)")
    if shutil.which("pdflatex") is None:
        skip("pdflatex is missing (Debian texlive-latex-base and texlive-pictures; scripts/setup installs them)")
    shutil.rmtree(work, ignore_errors=True)
    programs = os.path.join(work, "programs")
    pictures = os.path.join(work, "pictures")
    os.makedirs(programs)
    os.makedirs(pictures)
    files = []
    for name, text in CASES.items():
        path = os.path.join(programs, "case_" + name + ".qasm")
        open(path, "w", encoding="utf-8").write(text)
        files.append(path)
    if os.path.isdir(examples):
        files += sorted(os.path.join(examples, f) for f in os.listdir(examples) if f.endswith(".qasm"))
    else:
        print("the example folder %s is absent: only the built-in cases are drawn" % examples)
    done = subprocess.run([exe, pictures] + files, capture_output=True, text=True)
    if done.returncode != 0:
        fail("draw-corpus failed: " + done.stderr)
    sys.stderr.write(done.stderr)
    names = sorted(f[:-4] for f in os.listdir(pictures) if f.endswith(".svg"))
    for name in CASES:
        if "case_" + name not in names:
            fail("the case " + name + " was not drawn")
    roots = {name: parse_svg(name, os.path.join(pictures, name + ".svg")) for name in names}
    # Rendering is the slow part: three at a time.
    renders = {}
    pending = list(names)
    while pending or renders:
        while pending and len(renders) < 3:
            name = pending.pop(0)
            png = os.path.join(work, name + ".png")
            renders[name] = subprocess.Popen(["rsvg-convert", "-f", "png", "-o", png,
                                              os.path.join(pictures, name + ".svg")],
                                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        name, process = next(iter(renders.items()))
        _, err = process.communicate()
        del renders[name]
        if process.returncode != 0:
            fail(name + ".svg does not render: " + err.decode())
    wires = 0
    for name in names:
        wires += check_render(name, roots[name], os.path.join(work, name + ".png"), png_dark)
    texts = {}
    for name in names:
        tex = open(os.path.join(pictures, name + ".tex"), "rb").read()
        if any(b > 127 for b in tex):
            fail(name + ".tex is not ASCII")
        texts[name] = tex.decode("ascii")
    # Three documents compiled side by side, the pictures shared out by size.
    groups = [[], [], []]
    for name in sorted(names, key=lambda n: -len(texts[n])):
        min(groups, key=lambda g: sum(len(texts[n]) for n in g)).append(name)
    tex_dir = os.path.join(work, "tex")
    os.makedirs(tex_dir)
    runs = []
    for i, group in enumerate(g for g in groups if g):
        document = ["\\documentclass{article}", "\\usepackage{tikz}", "\\begin{document}"]
        for name in group:
            document += [texts[name], "\\par\\bigskip"]
        document.append("\\end{document}")
        open(os.path.join(tex_dir, "part%d.tex" % i), "w").write("\n".join(document) + "\n")
        runs.append((group, subprocess.Popen(["pdflatex", "-interaction=nonstopmode", "-halt-on-error",
                                              "part%d.tex" % i], cwd=tex_dir, stdout=subprocess.PIPE,
                                             stderr=subprocess.STDOUT)))
    for group, process in runs:
        out, _ = process.communicate()
        if process.returncode != 0:
            fail("the TikZ pictures of %s do not compile:\n%s" % (", ".join(group), out.decode(errors="replace")[-3000:]))
    print("%d pictures checked: %d wires, every TikZ picture compiles" % (len(names), wires))


if __name__ == "__main__":
    main()
