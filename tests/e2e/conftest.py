import pytest

from harness import XServer


@pytest.fixture
def x():
    server = XServer()
    yield server
    server.close()
