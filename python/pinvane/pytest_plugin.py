"""A pytest fixture for board tests: ``board`` is a pinvane.Board opened for each test.

Load it from a conftest.py with ``pytest_plugins = ["pinvane.pytest_plugin"]``. The device comes
from the command line or the environment:

    --pinvane-serial=SERIAL   PINVANE_SERIAL    the device's serial number
    --pinvane-device=DEV      PINVANE_DEVICE    or DEV as pinvane-cli -d takes it
    --pinvane-board=FILE      PINVANE_BOARD     a board file (net names)
    --pinvane-simulate[=FILE] PINVANE_SIMULATE  the simulated chip ("1": the built-in bench)
    --pinvane-cli=PATH        PINVANE_CLI       the pinvane-cli to run
"""

import os

import pytest

from .board import Board


def pytest_addoption(parser):
    group = parser.getgroup("pinvane", "board tests through pinvane-cli")
    group.addoption("--pinvane-serial", default=None, help="serial number of the device")
    group.addoption("--pinvane-device", default=None, help="the device as pinvane-cli -d takes it")
    group.addoption("--pinvane-board", default=None, help="board file with the net names")
    group.addoption("--pinvane-simulate", nargs="?", const="1", default=None, help="the simulated chip, or a scenario file")
    group.addoption("--pinvane-cli", default=None, help="path of pinvane-cli")


def _setting(config, name):
    value = config.getoption("--pinvane-" + name)
    return value if value is not None else os.environ.get("PINVANE_" + name.upper())


@pytest.fixture
def board(request):
    """The device, opened for this test and closed after it."""
    config = request.config
    simulate = _setting(config, "simulate")
    opened = Board.open(
        serial=_setting(config, "serial"),
        device=_setting(config, "device"),
        board_file=_setting(config, "board"),
        simulate=True if simulate == "1" else simulate,
        cli=_setting(config, "cli"),
    )
    yield opened
    opened.close()
