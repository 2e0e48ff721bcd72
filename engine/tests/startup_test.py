"""The engine program's start-up and server: Th_init before the port opens, serving with pieces
missing, the capture segment attached once, a new client served beside connections that stay, the
listening address, a port taken and settings the engine refuses."""
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

import engine_fixture as fx

CAPTURE_BYTES = 32044
ZERO_STATUS_BYTES = 6318  # a status record of zeros in the binary protocol
# Around it in the reply: the message header (version, name, sequence number), the field header of
# `success` and the result's stop byte.
REPLY_FRAME_BYTES = 4 + 4 + len("Th_updateStatus") + 4 + 3 + 1


class WithoutTaskController(unittest.TestCase):
    def test_the_port_opens_after_the_retries_and_init_retries_over_rpc(self):
        machine = fx.Machine("early", with_tasksim=False, wait=False)
        self.addCleanup(machine.close)
        engine = machine.engine
        started = time.monotonic()
        self.assertEqual("init", engine.out.line())
        while True:  # nothing accepts while the channels are retried
            when, line = engine.out.next(0.2)
            if line is not None:
                break
            self.assertFalse(engine.accepting(), "the port opened before the start-up ended")
            self.assertLess(time.monotonic() - started, 2 * fx.PATIENCE)
        self.assertEqual("init nml ret=-1", line)
        self.assertGreater(when - started, 9.0)
        self.assertTrue(engine.wait_until_accepting())

        client = engine.connect()
        self.addCleanup(client.close)
        self.assertEqual(0, client.Th_checkStatus())
        self.assertEqual("23734", client.Th_getEngineVersion())
        before = client.counting.read_bytes
        status = client.Th_updateStatus()
        self.assertEqual(ZERO_STATUS_BYTES + REPLY_FRAME_BYTES, client.counting.read_bytes - before)
        self.assertTrue(all(value in (0, 0.0, False, "") for _, _, value in fx.leaves(status)))
        self.assertEqual(("", "", ""), tuple(vars(client.Th_updateError()).values()))
        self.assertEqual(-1, client.Th_sendEstop())  # no command channel
        self.assertIsNone(fx.segment(machine.capture_key), "the segment waits for the channels")

        machine.start_tasksim()
        engine.out.drain()
        self.assertEqual(0, client.Th_init())
        self.assertEqual(["init"], engine.out.drain())
        self.assertEqual(1, client.Th_checkStatus())
        self.assertEqual((CAPTURE_BYTES, 1), fx.segment(machine.capture_key))
        self.assertEqual(1, client.Th_updateStatus().task.state)  # tasksim starts in emergency stop


class CaptureSegment(unittest.TestCase):
    def test_a_segment_the_engine_cannot_use_fails_init_and_the_engine_serves(self):
        nml = fx.NmlCopy("capture")
        self.addCleanup(nml.close)
        key = nml.keys[0] + 0x0F
        self.addCleanup(fx.remove_ipc, key)
        fx.create_segment(key, 16)  # too small for the capture record
        tasksim = fx.TaskSim(nml.path)
        self.addCleanup(tasksim.stop)
        engine = fx.Engine(nml.path, fx.free_port(), key)
        self.addCleanup(engine.stop)
        self.assertTrue(engine.wait_until_accepting())
        self.assertEqual(["init", "init mem ret=-1"], engine.out.drain())

        client = engine.connect()
        self.addCleanup(client.close)
        self.assertEqual(1, client.Th_checkStatus())  # the channels are open all the same
        self.assertEqual(-1, client.Th_init())
        self.assertEqual(["checkStatus", "init", "init mem ret=-1"], engine.out.drain())

        fx.remove_ipc(key)
        self.assertEqual(0, client.Th_init())
        self.assertEqual((CAPTURE_BYTES, 1), fx.segment(key))

    def test_init_attaches_the_segment_once(self):
        machine = fx.Machine("once")
        self.addCleanup(machine.close)
        client = machine.engine.connect()
        self.addCleanup(client.close)
        self.assertEqual((CAPTURE_BYTES, 1), fx.segment(machine.capture_key))
        for _ in range(5):
            self.assertEqual(0, client.Th_init())
        self.assertEqual((CAPTURE_BYTES, 1), fx.segment(machine.capture_key))
        self.assertEqual(["init"] * 6, machine.engine.out.drain())


class Server(unittest.TestCase):
    def setUp(self):
        self.machine = fx.Machine("server")
        self.addCleanup(self.machine.close)

    def test_connections_that_stay_do_not_keep_a_new_client_waiting(self):
        served = []
        for _ in range(15):
            c = self.machine.engine.connect()
            self.addCleanup(c.close)
            self.assertEqual("23734", c.Th_getEngineVersion())
            served.append(c)
        for _ in range(25):  # connected and silent
            s = socket.create_connection(("127.0.0.1", self.machine.engine.port))
            self.addCleanup(s.close)

        late = self.machine.engine.connect(timeout_ms=5000)
        self.addCleanup(late.close)
        self.assertEqual(1, late.Th_checkStatus())
        self.assertEqual(1, served[3].Th_checkStatus())  # the others go on
        self.assertEqual("23734", served[14].Th_getEngineVersion())

    def test_calls_on_one_connection_are_answered_in_order(self):
        client = self.machine.engine.connect()
        self.addCleanup(client.close)
        for k in range(20):
            client.send_Th_convertAngularUnits(k + 0.5)  # all sent before the first answer is read
        self.assertEqual([k + 0.5 for k in range(20)], [client.recv_Th_convertAngularUnits() for _ in range(20)])

    def test_listens_on_the_loopback_address_only(self):
        port = self.machine.engine.port
        with open("/proc/net/tcp") as f:
            listening = [line.split()[1] for line in f.readlines()[1:]
                         if line.split()[3] == "0A" and int(line.split()[1].split(":")[1], 16) == port]
        self.assertEqual(["0100007F:%04X" % port], listening)


class Refused(unittest.TestCase):
    def run_engine(self, env, timeout=fx.PATIENCE):
        nml = fx.NmlCopy("refused")
        self.addCleanup(nml.close)
        full = dict(os.environ, ENGINE_NML_FILE=nml.path, ENGINE_CAPTURE_KEY=str(nml.keys[0] + 0x0F))
        self.addCleanup(fx.remove_ipc, nml.keys[0] + 0x0F)
        full.update(env)
        tasksim = fx.TaskSim(nml.path)
        self.addCleanup(tasksim.stop)
        return subprocess.run([fx.ENGINE], env=full, capture_output=True, text=True, timeout=timeout)

    def test_a_port_taken_ends_the_engine_with_a_clear_line(self):
        with socket.socket() as taken:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            done = self.run_engine({"ENGINE_PORT": str(port)})
        self.assertEqual(1, done.returncode)
        self.assertIn("engine: cannot serve on 127.0.0.1 port %d" % port, done.stderr)

    def password_file(self, mode):
        d = tempfile.mkdtemp(prefix="engine_password_")
        self.addCleanup(shutil.rmtree, d, True)
        path = os.path.join(d, "password")
        with open(path, "w") as f:
            f.write("secret\n")
        os.chmod(path, mode)
        return path

    def password_fifo(self):
        d = tempfile.mkdtemp(prefix="engine_password_")
        self.addCleanup(shutil.rmtree, d, True)
        path = os.path.join(d, "password")
        os.mkfifo(path, 0o600)
        return path

    def test_settings_it_cannot_use(self):
        cases = [
            ("ENGINE_PORT", "99999"), ("ENGINE_PORT", "0"), ("ENGINE_PORT", "99x"), ("ENGINE_PORT", ""),
            ("ENGINE_BIND", "localhost"), ("ENGINE_BIND", "300.1.1.1"),
            ("ENGINE_CAPTURE_KEY", "0"), ("ENGINE_CAPTURE_KEY", "-5"), ("ENGINE_CAPTURE_KEY", "0x258"),
            ("ENGINE_NML_FILE", ""), ("ENGINE_NML_FILE", "/tmp/" + "n" * 250),
            ("ENGINE_DATA_DIR", "relative/dir"), ("ENGINE_SDO_TOOL", ""), ("ENGINE_SDO_SUDO", ""),
            ("ENGINE_MAX_CLIENTS", "0"), ("ENGINE_MAX_CLIENTS", "65536"), ("ENGINE_IDLE_LIMIT_S", "-1"),
            ("ENGINE_IDLE_LIMIT_S", "86401"), ("ENGINE_IO_TIMEOUT_S", "0"), ("ENGINE_IO_TIMEOUT_S", "1.5"),
            ("ENGINE_SUDO_PASSWORD_FILE", "/nonexistent/password"),
            ("ENGINE_SUDO_PASSWORD_FILE", self.password_file(0o644)),
            ("ENGINE_SUDO_PASSWORD_FILE", self.password_file(0o640)),
            ("ENGINE_SUDO_PASSWORD_FILE", os.path.dirname(self.password_file(0o600))),
            ("ENGINE_SUDO_PASSWORD_FILE", self.password_fifo()),  # refused, not waited for
        ]
        for name, value in cases:
            with self.subTest(variable=name, value=value):
                done = subprocess.run([fx.ENGINE], env=dict(os.environ, **{name: value}), capture_output=True,
                                      text=True, timeout=fx.PATIENCE)
                self.assertEqual(2, done.returncode)
                self.assertEqual("", done.stdout, "refused before start-up")
                self.assertTrue(done.stderr.startswith("engine: " + name), done.stderr)


if __name__ == "__main__":
    unittest.main()
