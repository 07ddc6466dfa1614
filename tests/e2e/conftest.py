import pytest

from harness import XServer, small_x_server


@pytest.fixture
def x():
    server = XServer()
    yield server
    server.close()


@pytest.fixture(scope="module")
def small_x():
    """One small desktop for a whole module of short runs; each run keeps its keyboard buffer apart."""
    server = small_x_server()
    yield server
    server.close()
