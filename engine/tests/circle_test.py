"""The circle check through the running engine over TCP: the test plays pinprobe on the engine's
capture segment (fills both rings while the sampling flag is set) and reads the file the engine
writes."""
import os
import shutil
import struct
import tempfile
import time
import unittest

import engine_fixture as fx

CAPTURE_BYTES = 32044
RING_BYTES = 16020
RING_SAMPLES = 2000
FLAG = 32040


class Pinprobe(object):
    """The producer side of the capture segment."""

    def __init__(self, key):
        self.memory = fx.attach_segment(key, CAPTURE_BYTES)

    def _int(self, offset, value=None):
        if value is None:
            return struct.unpack_from("<i", self.memory, offset)[0]
        struct.pack_into("<i", self.memory, offset, value)

    def flag(self):
        return self._int(FLAG)

    def produce(self, x, y):
        for ring, value in ((0, x), (1, y)):
            base = ring * RING_BYTES
            write = self._int(base + 16)
            if (write + 1) % RING_SAMPLES == self._int(base + 12):
                raise AssertionError("ring %d full" % ring)
            struct.pack_into("<d", self.memory, base + 20 + 8 * write, value)
            self._int(base + 16, (write + 1) % RING_SAMPLES)

    def drained(self):
        return all(self._int(r * RING_BYTES + 12) == self._int(r * RING_BYTES + 16) for r in (0, 1))


def file_open_in(pid, path):
    """True while process `pid` holds `path` open."""
    fds = "/proc/%d/fd" % pid
    for fd in os.listdir(fds):
        try:
            if os.readlink(os.path.join(fds, fd)) == path:
                return True
        except OSError:
            pass
    return False


class CircleCheck(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.mkdtemp(prefix="engine_circle_")
        self.addCleanup(shutil.rmtree, self.data, True)
        self.file = os.path.join(self.data, "CircleRoundCheck.txt")
        self.machine = fx.Machine("circle", extra_env={"ENGINE_DATA_DIR": self.data})
        self.addCleanup(self.machine.close)
        self.engine = self.machine.engine
        self.engine.out.drain()
        self.client = self.engine.connect()
        self.addCleanup(self.client.close)
        self.pinprobe = Pinprobe(self.machine.capture_key)

    def wait_for_the_file(self, held):
        """Waits until the engine holds the file open (`held`) or no longer does."""
        end = time.monotonic() + fx.PATIENCE
        while file_open_in(self.engine.process.pid, self.file) != held:
            self.assertLess(time.monotonic(), end, "the sampling thread does not start or end")
            time.sleep(0.01)

    def contents(self):
        with open(self.file) as f:
            return f.read()

    def test_a_run_writes_the_path_and_ends_after_the_stop(self):
        self.assertEqual(0, self.client.Th_sendCircleCheck(1))
        self.assertEqual(1, self.pinprobe.flag())
        self.assertEqual(["Th_sendCircleCheck:enable=1"], self.engine.out.drain())
        self.wait_for_the_file(held=True)

        for i in range(100):
            self.pinprobe.produce(i * 0.004, 0.0)  # written every third sample
        end = time.monotonic() + fx.PATIENCE
        while not self.pinprobe.drained():
            self.assertLess(time.monotonic(), end)
            time.sleep(0.01)
        self.assertEqual(0, self.client.Th_sendCircleCheck(1), "a second enable starts nothing")
        for y in (0.005, 0.5, 1.0):  # still in the rings when sampling stops
            self.pinprobe.produce(0.396, y)
        self.assertEqual(0, self.client.Th_sendCircleCheck(2))
        self.assertEqual(0, self.pinprobe.flag())
        self.wait_for_the_file(held=False)

        lines = self.contents().splitlines()
        self.assertEqual(["%f,%f" % (i * 0.004, 0.0) for i in range(0, 100, 3)] + ["0.396000,0.500000",
                                                                                   "0.396000,1.000000"], lines)
        self.assertEqual(0o600, os.stat(self.file).st_mode & 0o777)

        self.assertEqual(0, self.client.Th_sendCircleCheck(1))
        self.wait_for_the_file(held=True)
        self.assertEqual("", self.contents(), "a new run empties the file")
        self.assertEqual(0, self.client.Th_sendCircleCheck(0))
        self.wait_for_the_file(held=False)

    def test_an_unusable_data_directory_starts_nothing(self):
        os.chmod(self.data, 0o777)
        self.assertEqual(-1, self.client.Th_sendCircleCheck(1))
        self.assertEqual(0, self.pinprobe.flag())
        lines = self.engine.out.drain()
        self.assertEqual("Th_sendCircleCheck:enable=1", lines[0])
        self.assertIn("writable by others", lines[1])
        self.assertFalse(os.path.exists(self.file))


class WithoutSegment(unittest.TestCase):
    def test_answers_minus_one_and_touches_nothing(self):
        nml = fx.NmlCopy("circle_nosegment")
        self.addCleanup(nml.close)
        key = nml.keys[0] + 0x0F
        self.addCleanup(fx.remove_ipc, key)
        fx.create_segment(key, 16)  # too small: the engine does not attach it
        data = tempfile.mkdtemp(prefix="engine_circle_")
        self.addCleanup(shutil.rmtree, data, True)
        tasksim = fx.TaskSim(nml.path)
        self.addCleanup(tasksim.stop)
        engine = fx.Engine(nml.path, fx.free_port(), key, {"ENGINE_DATA_DIR": data})
        self.addCleanup(engine.stop)
        self.assertTrue(engine.wait_until_accepting())
        engine.out.drain()
        client = engine.connect()
        self.addCleanup(client.close)
        for enable in (1, 0):
            self.assertEqual(-1, client.Th_sendCircleCheck(enable))
        self.assertEqual(["Th_sendCircleCheck:enable=1", "circle check: no capture segment attached",
                          "Th_sendCircleCheck:enable=0", "circle check: no capture segment attached"],
                         engine.out.drain())
        self.assertEqual([], os.listdir(data))


if __name__ == "__main__":
    unittest.main()
