pytest_plugins = ["pinvane.pytest_plugin"]
