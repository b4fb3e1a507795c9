"""The Board class: one pinvane-cli process in interactive mode, spoken to in JSON Lines."""

import json
import os
import select
import shutil
import subprocess
import time

PROTOCOL = 1
"""The version of pinvane-cli's line protocol this package speaks."""

_LEVELS = {1: "1", 0: "0", True: "1", False: "0", "1": "1", "0": "0", "high": "1", "low": "0", "in": "in"}


class PinvaneError(Exception):
    """pinvane-cli refused a request, could not open the device, or ended."""


class ExpectFailed(AssertionError):
    """A pin did not read what was expected (within the time allowed)."""

    def __init__(self, message, differs):
        super().__init__(message)
        self.differs = differs


class ProbeResult:
    """What probe found: ``pins``, one dict per pin probed (``pin``, ``result``, ``tied``...)."""

    def __init__(self, pins, summary):
        self.pins = pins
        self.summary = summary

    @property
    def ok(self):
        return self.summary.get("result") == "pass"

    def faults(self):
        return [p for p in self.pins if p.get("result") != "ok"]

    def __repr__(self):
        return "ProbeResult(ok=%r, pins=%r)" % (self.ok, self.pins)


def _cli(cli):
    return cli or os.environ.get("PINVANE_CLI") or shutil.which("pinvane-cli") or "pinvane-cli"


def _device_args(serial, device, board_file, simulate, driver):
    args = []
    if simulate is not None:
        args.append("--simulate" if simulate is True else "--simulate=" + os.fspath(simulate))
    if driver is not None:
        args.append("--driver=" + driver)
    if serial is not None:
        args += ["-d", "serial:" + serial]
    elif device is not None:
        args += ["-d", str(device)]
    if board_file is not None:
        args += ["--board", os.fspath(board_file)]
    return args


class Board:
    """One open device. Use Board.open(); close it (or use ``with``) when done."""

    def __init__(self, process, timeout):
        self._process = process
        self._timeout = timeout
        self._pending = b""
        self.hello = self._read_object()
        if self.hello is None or self.hello.get("hello") != "pinvane-cli":
            self._fail_opening()
        if self.hello.get("protocol") != PROTOCOL:
            self.close()
            raise PinvaneError("pinvane-cli speaks protocol %r; this package speaks %d" % (self.hello.get("protocol"), PROTOCOL))
        self.result = None

    @classmethod
    def open(cls, serial=None, board_file=None, device=None, simulate=None, driver=None, session=False, cli=None, timeout=10.0):
        """Open the device (by serial number, or DEV as -d takes it) and return the Board.

        board_file names the board file whose net names the pins may be given by; simulate is True
        (the built-in simulated bench) or a scenario file; session=True refuses to open the device
        when no held session has it; timeout bounds the wait for each answer (seconds).
        """
        args = [_cli(cli)] + _device_args(serial, device, board_file, simulate, driver)
        if session:
            args.append("--session")
        args += ["--json", "run", "-i"]
        process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return cls(process, timeout)

    # What pinvane-cli says goes to its stderr; read it once it has ended.
    def _fail_opening(self):
        self._process.stdin.close()
        err = self._process.stderr.read().decode("utf-8", "replace").strip()
        status = self._process.wait()
        raise PinvaneError(err or "pinvane-cli ended with status %d before it opened the device" % status)

    def _read_object(self):
        deadline = time.monotonic() + self._timeout
        while b"\n" not in self._pending:
            left = deadline - time.monotonic()
            if left <= 0:
                raise PinvaneError("pinvane-cli did not answer within %g s" % self._timeout)
            ready, _, _ = select.select([self._process.stdout], [], [], left)
            if not ready:
                continue
            chunk = os.read(self._process.stdout.fileno(), 65536)
            if not chunk:
                return None
            self._pending += chunk
        line, self._pending = self._pending.split(b"\n", 1)
        return json.loads(line)

    @property
    def mode(self):
        """"direct" when this Board opened the device, "held" when a session has it."""
        return self.hello.get("mode")

    @property
    def device(self):
        return self.hello.get("device", {})

    def request(self, line):
        """Send one request in the words of ``run``; return (record, other objects of the answer)."""
        if self._process is None:
            raise PinvaneError("the board is closed")
        if "\n" in line:
            raise ValueError("one request, one line")
        try:
            self._process.stdin.write(line.encode("utf-8") + b"\n")
            self._process.stdin.flush()
        except BrokenPipeError:
            self._ended()
        others = []
        while True:
            obj = self._read_object()
            if obj is None:
                self._ended()
            if "ok" in obj:
                if "error" in obj:
                    raise PinvaneError(obj["error"])
                return obj, others
            others.append(obj)

    def _ended(self):
        err = self._process.stderr.read().decode("utf-8", "replace").strip()
        status = self._process.wait()
        self._process = None
        raise PinvaneError(err or "pinvane-cli ended with status %d" % status)

    @staticmethod
    def _assignment(pin, value):
        if value not in _LEVELS:
            raise ValueError("a level is 1, 0, True, False, 'high', 'low' or 'in', not %r" % (value,))
        return "%s=%s" % (pin, _LEVELS[value])

    def set(self, *pins, **named):
        """Drive pins: set({"L0": 1, "L1": "in"}) or set(L0=1); 'in' makes a pin an input."""
        assignments = {}
        for mapping in pins:
            assignments.update(mapping)
        assignments.update(named)
        if not assignments:
            raise ValueError("set needs at least one pin")
        self.request("set " + " ".join(self._assignment(p, v) for p, v in assignments.items()))

    def __setitem__(self, pin, value):
        self.set({pin: value})

    def get(self, *pins):
        """The levels of the pins (all sixteen when none is named), as {name: 0 or 1}."""
        record, _ = self.request("get " + " ".join(pins))
        return dict(record["read"])

    def __getitem__(self, pin):
        return next(iter(self.get(pin).values()))

    def expect(self, pin, value, within=None):
        """Raise ExpectFailed unless the pin reads value, now or, with within (seconds), at some
        reading before that much time has passed."""
        want = _LEVELS.get(value)
        if want not in ("0", "1"):
            raise ValueError("expect takes a level, not %r" % (value,))
        deadline = None if within is None else time.monotonic() + within
        while True:
            record, _ = self.request("expect %s=%s" % (pin, want))
            if record["ok"]:
                return
            if deadline is None or time.monotonic() >= deadline:
                differs = record.get("differs", [])
                raise ExpectFailed(
                    "%s reads %s, expected %s%s" % (pin, 1 - int(want), want, "" if within is None else " within %g s" % within),
                    differs,
                )

    def toggle(self, *pins):
        self.request("toggle " + " ".join(pins))

    def wait(self, seconds):
        """Pause in pinvane-cli (its clock, between two requests)."""
        self.request("wait %dus" % round(seconds * 1e6))

    def probe(self, *pins):
        """Drive each pin (all sixteen when none is named) high and low in turn with the others
        inputs: which are stuck, which are tied. Leaves every pin an input."""
        _, others = self.request("probe " + " ".join(pins))
        rows = [o for o in others if "pin" in o]
        summary = next((o for o in others if "result" in o), {})
        return ProbeResult(rows, summary)

    def close(self):
        """End the interactive session; returns pinvane-cli's exit status."""
        if self._process is None:
            return None
        process, self._process = self._process, None
        try:
            process.stdin.close()
        except BrokenPipeError:
            pass
        rest = self._pending + process.stdout.read()
        self._pending = b""
        for line in rest.splitlines():
            obj = json.loads(line)
            if "result" in obj and "steps" in obj:
                self.result = obj
        process.stderr.read()
        return process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __del__(self):
        if getattr(self, "_process", None) is not None:
            self._process.kill()
            self._process.wait()


class Hold:
    """A held session (``pinvane-cli hold``) for as long as the ``with`` block runs: Boards and
    pinvane-cli commands on the device go through it, so pins outlast each of them."""

    def __init__(self, serial=None, board_file=None, device=None, simulate=None, driver=None, cli=None, timeout=10.0):
        self._args = [_cli(cli)] + _device_args(serial, device, board_file, simulate, driver)
        self._timeout = timeout
        self._process = None
        self.hello = None

    def __enter__(self):
        self._process = subprocess.Popen(self._args + ["--json", "hold"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        ready, _, _ = select.select([self._process.stdout], [], [], self._timeout)
        line = self._process.stdout.readline() if ready else b""
        if not line:
            self._process.kill()
            err = self._process.stderr.read().decode("utf-8", "replace").strip()
            self._process.wait()
            raise PinvaneError(err or "pinvane-cli hold did not start")
        self.hello = json.loads(line)
        return self

    @property
    def pid(self):
        return self._process.pid if self._process else None

    def release(self):
        if self._process is None:
            return None
        done = subprocess.run(self._args + ["release"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        status = self._process.wait(timeout=self._timeout)
        self._process.stderr.read()
        self._process = None
        if done.returncode != 0:
            raise PinvaneError(done.stderr.decode("utf-8", "replace").strip())
        return status

    def __exit__(self, *exc):
        self.release()
        return False
