"""The package against pinvane-cli on the simulated chip: requests, their errors, the held
session, and how each way of ending shows."""

import subprocess
import time

import pytest

from pinvane import Board, ExpectFailed, Hold, PinvaneError


def open_sim(**kw):
    return Board.open(device="0", simulate=True, **kw)


def test_requests_are_answered_one_at_a_time():
    with open_sim() as board:
        assert board.mode == "direct"
        assert board.device["serial"] == "PVSIM01"
        board["L0"] = 1
        board["ADBUS1"] = "low"
        assert board["H0"] == 1
        assert board.get("acbus1", "L0") == {"acbus1": 0, "L0": 1}
        board.toggle("L0")
        board.expect("H0", 0)
        assert len(board.get()) == 16
        start = time.monotonic()
        board.wait(0.05)
        assert time.monotonic() - start >= 0.05
    assert board.result == {"result": "pass", "steps": 8, "failed": 0, "errors": 0}


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda b: b.set(L9=1), "-:1: unknown pin 'L9' (L0-L7, H0-H7, ADBUS0-7, ACBUS0-7)"),
        (lambda b: b.toggle("L4"), "-:1: L4 is not an output"),
        (lambda b: b.get("nowhere"), "-:1: unknown pin 'nowhere' (L0-L7, H0-H7, ADBUS0-7, ACBUS0-7)"),
        (lambda b: b.probe("X1"), "-:1: unknown pin 'X1' (L0-L7, H0-H7, ADBUS0-7, ACBUS0-7)"),
    ],
)
def test_a_refused_request_raises_and_the_board_goes_on(call, message):
    with open_sim() as board:
        with pytest.raises(PinvaneError) as raised:
            call(board)
        assert str(raised.value) == message
        board["L0"] = 0
        assert board["H0"] == 0


def test_values_are_checked_before_anything_is_sent():
    with open_sim() as board:
        for bad in (2, "maybe", None):
            with pytest.raises(ValueError):
                board["L0"] = bad
        with pytest.raises(ValueError):
            board.expect("H0", "in")
        with pytest.raises(ValueError):
            board.request("get\nset L0=1")


def test_expect_within_waits_for_the_level_and_fails_after_it():
    with open_sim() as board:
        board["L5"] = 1
        board.expect("H5", 1, within=0.2)
        start = time.monotonic()
        with pytest.raises(ExpectFailed) as failed:
            board.expect("H5", 0, within=0.1)
        assert time.monotonic() - start >= 0.1
        assert failed.value.differs == [{"pin": "H5", "expected": 0, "read": 1, "driven": "in"}]


def test_a_device_that_cannot_be_opened_says_why():
    with pytest.raises(PinvaneError) as raised:
        Board.open(device="99", simulate=True)
    assert "99" in str(raised.value)
    with pytest.raises(PinvaneError) as raised:
        Board.open(device="0", simulate=True, session=True)
    assert str(raised.value) == "pinvane-cli: no session holds PVSIM01 (pinvane-cli hold starts one)"


def test_a_held_session_keeps_the_pins_between_boards_and_commands(tmp_path):
    with Hold(device="0", simulate=True) as hold:
        assert hold.hello["mode"] == "holder"
        with open_sim() as first:
            assert first.mode == "held"
            first.set(L0=1, L1=1)
        with open_sim(session=True) as second:
            assert second.get("H0", "H1") == {"H0": 1, "H1": 1}
            second["L1"] = 0
        shell = subprocess.run(
            [second_cli(), "--simulate", "-d", "0", "get", "--numeric", "L0", "L1"], capture_output=True, text=True
        )
        assert shell.stdout == "1 0\n"
    with open_sim() as after:
        assert after.mode == "direct"
        assert after["L0"] == 1, "opened anew: reset, the pull-up reads high"


def second_cli():
    import os

    return os.environ.get("PINVANE_CLI", "pinvane-cli")


def test_a_board_whose_holder_died_raises():
    with Hold(device="0", simulate=True) as hold:
        board = open_sim()
        board["L0"] = 1
        subprocess.run(["kill", "-9", str(hold.pid)])
        hold._process.wait()
        with pytest.raises(PinvaneError) as raised:
            board["L0"] = 0
        assert "the session holding PVSIM01" in str(raised.value)
        hold._process = None
