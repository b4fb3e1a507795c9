import os

import pytest

pytest_plugins = ["pinvane.pytest_plugin"]


@pytest.fixture(autouse=True)
def private_runtime(tmp_path, monkeypatch):
    """Sessions of this test in a folder of its own, so that test runs side by side never meet."""
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)
    monkeypatch.setenv("XDG_RUNTIME_DIR", str(runtime))
    monkeypatch.setenv("PINVANE_SIMULATE", os.environ.get("PINVANE_SIMULATE", "1"))
    monkeypatch.setenv("PINVANE_DEVICE", os.environ.get("PINVANE_DEVICE", "0"))
