"""An example board test. On the simulated chip (its first device wires GPIOL to GPIOH):

    PINVANE_SIMULATE=1 PINVANE_DEVICE=0 python3 -m pytest python/examples
"""

import pytest

from pinvane import ExpectFailed


def test_each_low_pin_reaches_its_high_twin(board):
    for bit in range(8):
        board["L%d" % bit] = 1
        board.expect("H%d" % bit, 1, within=0.2)
        board["L%d" % bit] = 0
        board.expect("H%d" % bit, 0, within=0.2)


def test_pins_stay_where_they_were_set(board):
    board.set(L0=1, L1=0)
    board["L2"] = 1
    assert board.get("H0", "H1", "H2") == {"H0": 1, "H1": 0, "H2": 1}


def test_a_pin_that_does_not_follow_fails_the_test(board):
    board["L3"] = 1
    with pytest.raises(ExpectFailed):
        board.expect("H3", 0, within=0.05)


def test_probe_finds_the_loopback(board):
    result = board.probe("L0", "H0", "L1")
    assert not result.ok
    assert [(p["pin"], p["result"], p["tied"]) for p in result.pins] == [
        ("L0", "tied", ["H0"]),
        ("H0", "tied", ["L0"]),
        ("L1", "ok", []),
    ]
