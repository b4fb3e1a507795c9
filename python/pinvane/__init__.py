"""Drive the GPIO pins of an FTDI chip from Python through pinvane-cli.

A Board is one ``pinvane-cli run -i --json`` process: it opens the device once and answers each
request at once, so pins stay where they were set for as long as the Board is open.  When a held
session (``pinvane-cli hold``) has the device, the requests go through it, and the pins also
outlast the Board.  Pure Python, standard library only.

    from pinvane import Board
    with Board.open(serial="FT1ABC") as board:
        board["RESET_N"] = 0
        board["BOOT"] = 1
        board["RESET_N"] = 1
        board.expect("PGOOD", 1, within=0.2)
        assert board.probe().ok
"""

from .board import Board, ExpectFailed, Hold, PinvaneError, ProbeResult

__all__ = ["Board", "ExpectFailed", "Hold", "PinvaneError", "ProbeResult"]
