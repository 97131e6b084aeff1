#!/usr/bin/env python3
"""Runs one file as the window does: starts vop-quantum-desktop headless with its loopback
bridge, sends the job to `run_job`, hands the sealed answer to `verify`, and stops the program.

    run_on_desktop.py EXE FILE

FILE is a job file {"request", "job_bytes"} or an OpenQASM program (a name ending in .qasm),
which runs as a job of 1000 shots with the method chosen for it. Standard output gets two lines
of JSON: the sealed answer with its receipt (or {"error"}), then `verify`'s answer on it. A
sentence for the reader goes to standard error. The exit status is 0 only when the run answered
and its receipt verifies.

The program signs with the user's own key, as the window does; its memory budget is the
window's (VOP_RODAVAR_MEMORY_GB), so a job file's `job_bytes` is read by the worker pipe only.
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

NAME = "scripts/run"
QASM_SHOTS = 1000


class Refusal(Exception):
    """A failure told to the user in one sentence, exit status 1."""


# The job file is read strictly, as the worker reads it: a name given twice is refused, and a
# number keeps its text, so the program reads the very value the file wrote.
def _object_without_repeats(pairs):
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise ValueError(f'the name "{key}" is given twice in one object: give each name once')
        seen[key] = value
    return seen


class Number(str):
    """A number as the file wrote it."""


def _refuse_constant(word):
    raise ValueError(f"{word} is not a JSON number: write the number out")


def write_json(value):
    """Compact JSON of what read_job_file read, numbers in their own text."""
    if isinstance(value, dict):
        return "{" + ",".join(json.dumps(k, ensure_ascii=False) + ":" + write_json(v) for k, v in value.items()) + "}"
    if isinstance(value, list):
        return "[" + ",".join(write_json(v) for v in value) + "]"
    if isinstance(value, Number):
        return str(value)
    return json.dumps(value, ensure_ascii=False)


def read_text(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError as e:
        raise Refusal(f"{path} is not UTF-8 text (byte {e.start}): save it as UTF-8")


def request_text(path):
    """The `request` member of run_job, as JSON text."""
    text = read_text(path)
    if path.lower().endswith(".qasm"):
        return json.dumps({"qasm": text, "shots": QASM_SHOTS}, ensure_ascii=False, separators=(",", ":"))
    try:
        job = json.loads(text, object_pairs_hook=_object_without_repeats, parse_float=Number,
                         parse_int=Number, parse_constant=_refuse_constant)
    except RecursionError:
        raise Refusal(f"{path} nests too deeply to be a job file")
    except ValueError as e:
        raise Refusal(f"{path} is not a job file: {e}")
    if not isinstance(job, dict) or not isinstance(job.get("request"), dict):
        raise Refusal(f'{path} is not a job file: it needs an object {{"request": {{"qasm": ...}}, "job_bytes": N}}'
                      " (or name an OpenQASM program ending in .qasm)")
    return write_json(job["request"])


class Desktop:
    """vop-quantum-desktop started headless; its bridge's address and token."""

    def __init__(self, exe):
        self.folder = tempfile.mkdtemp(prefix="caldra-run-")
        self.bridge_file = os.path.join(self.folder, "bridge.json")
        self.errors = open(os.path.join(self.folder, "stderr"), "w+b")
        env = dict(os.environ, VOP_DESKTOP_BRIDGE=self.bridge_file, VOP_DESKTOP_HEADLESS="1")
        self.child = subprocess.Popen([exe], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=self.errors)
        published = self._wait_for_bridge()
        self.url, self.token = published["url"], published["token"]

    def _said(self):
        self.errors.seek(0)
        return self.errors.read().decode("utf-8", "replace").strip()

    def _wait_for_bridge(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.child.poll() is not None:
                raise Refusal(f"vop-quantum-desktop ended before its bridge opened: {self._said() or 'it said nothing'}")
            try:
                with open(self.bridge_file, encoding="utf-8") as f:
                    return json.load(f)
            except (FileNotFoundError, ValueError):
                time.sleep(0.02)
        raise Refusal("vop-quantum-desktop did not open its bridge within 20 seconds")

    def invoke(self, name, args):
        """The command's answer text; a refused call raises Refusal with its message."""
        call = urllib.request.Request(f"{self.url}/invoke/{name}", data=json.dumps(args).encode("utf-8"),
                                      method="POST",
                                      headers={"X-Caldra-Token": self.token, "Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(call) as answer:
                return answer.read().decode("utf-8")
        except urllib.error.HTTPError as e:
            raise Refusal(f"{name} was refused: {e.read().decode('utf-8', 'replace')}")
        except urllib.error.URLError as e:
            raise Refusal(f"{name} got no answer from the desktop: {e.reason} ({self._said() or 'it said nothing'})")

    def cancel(self):
        try:
            self.invoke("cancel", {})
        except Refusal:
            pass

    def stop(self):
        if self.child.poll() is None:
            self.child.send_signal(signal.SIGTERM)
            try:
                self.child.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.child.kill()
                self.child.wait()
        self.errors.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def run(exe, path):
    request = request_text(path)
    desktop = Desktop(exe)
    try:
        try:
            sealed = desktop.invoke("run_job", {"request": request})
        except KeyboardInterrupt:
            # The worker child goes with the run, not on its own after the desktop ends.
            desktop.cancel()
            raise
        print(sealed.strip(), flush=True)
        answer = json.loads(sealed)
        if isinstance(answer, dict) and "error" in answer:
            raise Refusal(f"the run failed: {answer['error']}")
        checked = desktop.invoke("verify", {"job": sealed})
        print(checked.strip(), flush=True)
    finally:
        desktop.stop()
    verdict = json.loads(checked)
    receipt = answer.get("result", {}).get("receipt", {})
    if verdict.get("valid") is not True:
        reasons = ", ".join(verdict.get("reasons") or []) or verdict.get("error") or "no reason given"
        raise Refusal(f"the receipt does not verify: {reasons}")
    print(f"{NAME}: ran on {answer.get('method', '?')}; the receipt verifies: digest "
          f"{str(receipt.get('digest', ''))[:16]}…, signed by {verdict.get('signer', '?')}", file=sys.stderr)


def _interrupt(signum, frame):
    raise KeyboardInterrupt


def main(argv):
    # Ended from outside, the run stops its program and worker as on Ctrl-C.
    signal.signal(signal.SIGTERM, _interrupt)
    signal.signal(signal.SIGHUP, _interrupt)
    if len(argv) != 3:
        print(f"usage: {argv[0]} EXE FILE", file=sys.stderr)
        return 2
    try:
        run(argv[1], argv[2])
    except Refusal as e:
        print(f"{NAME}: {e}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print(f"{NAME}: cancelled", file=sys.stderr)
        return 130
    except BrokenPipeError:
        # The reader took what it wanted (scripts/run FILE | head -1).
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
