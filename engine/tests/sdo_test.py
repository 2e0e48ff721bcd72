"""SDO reads and writes through the running engine over TCP: the engine runs the EtherCAT tool (a
scripted stand-in, or the real tool against the simulated bus) through sudo (a scripted stand-in, or
none), and answers from the tool's output."""
import json
import os
import pwd
import shutil
import stat
import subprocess
import tempfile
import threading
import time
import unittest

import engine_fixture as fx

QUORLIN = os.environ["QUORLIN"]
PASSWORD = "s3cret pass;$(touch /tmp/pwned)"
PROMPT = "[sudo] password for %s: " % pwd.getpwuid(os.geteuid()).pw_name

# Plays sudo: takes the engine's options, checks the password from standard input (against
# FAKE_PASSWORD when set, else the stand's file "expected"), runs the rest.
FAKE_SUDO = r"""#!/bin/sh
printf '%s\n' "$*" >> "$FAKE_DIR/sudo.log"
if [ "$1" != -S ] || [ "$2" != -k ] || [ "$3" != -p ] || [ "$4" != "" ]; then
  echo "fake sudo: unexpected options $*" >&2; exit 1
fi
shift 4
IFS= read -r password
expected=${FAKE_PASSWORD-$(cat "$FAKE_DIR/expected")}
if [ "$password" != "$expected" ]; then
  echo "Sorry, try again." >&2; echo "sudo: 1 incorrect password attempt" >&2; exit 1
fi
exec "$@"
"""

# Plays the tool: logs its arguments and times, then prints and ends as answer.json says.
FAKE_TOOL = r"""#!/usr/bin/python3
import json, os, sys, time
d = os.environ["FAKE_DIR"]
start = time.monotonic()
answer = json.load(open(os.path.join(d, "answer.json")))
time.sleep(answer.get("sleep", 0))
sys.stdout.write(answer.get("stdout", ""))
sys.stderr.write(answer.get("stderr", ""))
with open(os.path.join(d, "tool.log"), "a") as log:
    log.write(json.dumps({"argv": sys.argv[1:], "pid": os.getpid(), "start": start, "end": time.monotonic()}) + "\n")
sys.exit(answer.get("status", 0))
"""


# Plays a full disk under the tool: every file it writes takes at most 4 bytes, and a write past them
# fails (SIGXFSZ ignored) instead of ending the tool.
FULL_DISK_TOOL = r"""#!/usr/bin/python3
import os, resource, signal, sys
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, (4, 4))
os.execv(os.environ["QUORLIN"], [os.environ["QUORLIN"]] + sys.argv[1:])
"""


class Stand(object):
    """A data directory, the scripted sudo and tool, and the environment that makes the engine use them."""

    def __init__(self, test):
        self.dir = tempfile.mkdtemp(prefix="engine_sdo_")
        test.addCleanup(shutil.rmtree, self.dir, True)
        self.data = os.path.join(self.dir, "data")
        os.mkdir(self.data, 0o700)
        self.sudo = self._script("sudo", FAKE_SUDO)
        self.tool = self._script("tool", FAKE_TOOL)
        password_file = os.path.join(self.dir, "password")
        with open(os.open(password_file, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
            f.write(PASSWORD + "\n")
        with open(os.open(os.path.join(self.dir, "expected"), os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
            f.write(PASSWORD + "\n")
        self.env = {"ENGINE_DATA_DIR": self.data, "ENGINE_SDO_TOOL": self.tool, "ENGINE_SDO_SUDO": self.sudo,
                    "ENGINE_SUDO_PASSWORD_FILE": password_file, "FAKE_DIR": self.dir}
        self.answer()

    def _script(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o700)
        return path

    def answer(self, stdout="", stderr="", status=0, sleep=0):
        with open(os.path.join(self.dir, "answer.json"), "w") as f:
            json.dump({"stdout": stdout, "stderr": stderr, "status": status, "sleep": sleep}, f)

    def runs(self):
        """The tool's runs so far, oldest first; the log is emptied."""
        path = os.path.join(self.dir, "tool.log")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            runs = [json.loads(line) for line in f]
        os.remove(path)
        return runs

    def sudo_log(self):
        path = os.path.join(self.dir, "sudo.log")
        return open(path).read() if os.path.exists(path) else ""

    def result(self, name):
        path = os.path.join(self.data, name)
        return open(path).read() if os.path.exists(path) else None


def start(test, stand_env, **extra):
    env = dict(stand_env, **extra)
    machine = fx.Machine("sdo", extra_env=env)
    test.addCleanup(machine.close)
    machine.engine.out.drain()
    client = machine.engine.connect()
    test.addCleanup(client.close)
    return machine.engine, client


class ThroughTheScriptedTool(unittest.TestCase):
    def setUp(self):
        self.stand = Stand(self)
        self.engine, self.client = start(self, self.stand.env)

    def trace(self, count):
        return [self.engine.out.line() for _ in range(count)]

    def until_ret(self):
        """The trace lines of one call, up to its "ret=" line."""
        lines = []
        while not lines or not (lines[-1] or "ret=").startswith("ret="):
            lines.append(self.engine.out.line())
        return lines

    def test_command_lines_by_method_and_type(self):
        c = self.client
        cases = [
            ("Th_ReadSDOData", lambda: c.Th_ReadSDOData(1, 24673, 0, 2), "upload -p 1 -t int16 0x6061 0x0"),
            ("Th_ReadSDOData", lambda: c.Th_ReadSDOData(1, 0x6061, 0, 13), "upload -p 1 0x6061 0x0"),
            ("Th_ReadSDOData", lambda: c.Th_ReadSDOData(1, 0x6061, 0, -1), "upload -p 1 0x6061 0x0"),
            ("Th_ReadSDOData", lambda: c.Th_ReadSDOData(4, 0x1018, 3, 12), "upload -p 4 -t sm64 0x1018 0x3"),
            ("Th_WriteSDOData", lambda: c.Th_WriteSDOData(1, 0x6060, 0, -1, 1), "download -p 1 -t int8 0x6060 0x0 0xff"),
            ("Th_WriteSDOData", lambda: c.Th_WriteSDOData(1, 0x6040, 0, -1, 2),
             "download -p 1 -t int16 0x6040 0x0 0xffff"),
            ("Th_WriteSDOData", lambda: c.Th_WriteSDOData(1, 0x607a, 0, -1, 3),
             "download -p 1 -t int32 0x607a 0x0 0xffffffff"),
            ("Th_WriteSDOData", lambda: c.Th_WriteSDOData(1, 0x607a, 0, -1, 4),
             "download -p 1 -t int64 0x607a 0x0 -- -1"),
            ("Th_WriteSDOData", lambda: c.Th_WriteSDOData(1, 0x607a, 2, 300, 7), "download -p 1 -t uint32 0x607a 0x2 300"),
            ("Th_WriteSDOData", lambda: c.Th_WriteSDOData(1, 0x607a, 0, 5, 99), "download -p 1 0x607a 0x0 5"),
            ("Th_WriteSDODataWithoutSubindex", lambda: c.Th_WriteSDODataWithoutSubindex(3, 0x6060, 1, 0),
             "download -p 3 -t bool 0x6060 1"),
            ("Th_WriteSDODataWithoutSubindex", lambda: c.Th_WriteSDODataWithoutSubindex(3, 0x6060, 8, -3),
             "download -p 3 0x6060 8"),
            ("Th_WriteSDODataDouble", lambda: c.Th_WriteSDODataDouble(2, 0x2000, 0, 0.1, 0),
             "download -p 2 -t float 0x2000 0x0 0.100000"),
            ("Th_WriteSDODataDouble", lambda: c.Th_WriteSDODataDouble(2, 0x2001, 0, 2.5, 1),
             "download -p 2 -t double 0x2001 0x0 2.500000"),
            ("Th_WriteSDODataDouble", lambda: c.Th_WriteSDODataDouble(2, 0x2001, 1, 1.0000001, 0),
             "download -p 2 -t float 0x2001 0x1 1.000000"),
            ("Th_WriteSDODataDoubleWithoutSubindex", lambda: c.Th_WriteSDODataDoubleWithoutSubindex(2, 0x2001, -2.5, 7),
             "download -p 2 0x2001 -- -2.500000"),
            ("Th_WriteSDODataDoubleWithoutSubindex", lambda: c.Th_WriteSDODataDoubleWithoutSubindex(2, 0x2001, 3, 1),
             "download -p 2 -t double 0x2001 3.000000"),
            ("Th_ReadSDODataDouble", lambda: c.Th_ReadSDODataDouble(2, 0x2000, 0, 0), "upload -p 2 -t float 0x2000 0x0"),
            ("Th_ReadSDODataDouble", lambda: c.Th_ReadSDODataDouble(2, 0x2001, 0, 1), "upload -p 2 -t double 0x2001 0x0"),
            ("Th_ReadSDODataDouble", lambda: c.Th_ReadSDODataDouble(2, 0x2001, 0, 2), "upload -p 2 0x2001 0x0"),
        ]
        for name, call, arguments in cases:
            with self.subTest(arguments=arguments):
                read = name.startswith("Th_Read")
                call()
                name_line, command_line, ret_line = self.trace(3)
                self.assertEqual(name, name_line)
                redirection = (" > %s/ReadSDO.txt" if read else " 2> %s/WriteSDO.txt") % self.stand.data
                self.assertEqual("%s -S -k -p '' %s %s%s" % (self.stand.sudo, self.stand.tool, arguments, redirection),
                                 command_line)
                self.assertTrue(ret_line.startswith("ret="), ret_line)
                runs = self.stand.runs()
                self.assertEqual([arguments.split(" ")], [r["argv"] for r in runs])
        log = self.stand.sudo_log()
        self.assertEqual(len(cases), log.count("-S -k -p  " + self.stand.tool))
        self.assertEqual([], self.engine.out.drain())

        # The password reached sudo on its standard input only.
        for name in os.listdir(self.stand.data):
            self.assertNotIn(PASSWORD, open(os.path.join(self.stand.data, name)).read())
        self.assertNotIn(PASSWORD, log)
        self.assertFalse(os.path.exists("/tmp/pwned"))

    def test_answers_from_what_the_tool_prints(self):
        c = self.client
        cases = [
            # (what the tool prints and its status, the call, the answer)
            (dict(stdout="0x0064 100\n"), lambda: c.Th_ReadSDOData(2, 0x6041, 0, 6), 100),
            (dict(stdout="0xffffff9c -100\n"), lambda: c.Th_ReadSDOData(2, 0x607a, 0, 3), -100),
            (dict(stdout="0x000000000000002a 42\n"), lambda: c.Th_ReadSDOData(2, 0x607a, 0, 4), 42),
            (dict(stdout="0xfffe -2\n"), lambda: c.Th_ReadSDOData(2, 0x2002, 0, 2), -2),
            (dict(stdout="0x 0\n"), lambda: c.Th_ReadSDOData(2, 0x607a, 0, 3), -5555),  # no digit: no value
            (dict(stdout="0x\n"), lambda: c.Th_ReadSDOData(2, 0x607a, 0, 3), -5555),
            (dict(stdout="\n"), lambda: c.Th_ReadSDOData(2, 0x607a, 0, 3), -5555),
            (dict(stdout="1234 4660\n"), lambda: c.Th_ReadSDOData(2, 0x607a, 0, 3), -5555),
            (dict(stdout="ab\n"), lambda: c.Th_ReadSDOData(2, 0x607a, 0, 3), -5555),
            (dict(stdout=PROMPT + "0x0237 567\n"), lambda: c.Th_ReadSDOData(2, 0x6041, 0, 6), 567),
            (dict(stdout=""), lambda: c.Th_ReadSDOData(2, 0x6041, 0, 6), -5555),
            (dict(stdout="0x12zz\n"), lambda: c.Th_ReadSDOData(2, 0x6041, 0, 6), -5555),
            (dict(stdout="0x0000000100000000\n"), lambda: c.Th_ReadSDOData(2, 0x6041, 0, 8), -5555),
            (dict(stdout="0x0064 100\n", status=1), lambda: c.Th_ReadSDOData(2, 0x6041, 0, 6), -5555),
            (dict(stdout="2.5\n"), lambda: c.Th_ReadSDODataDouble(2, 0x2001, 0, 1), 2.5),
            (dict(stdout="\n"), lambda: c.Th_ReadSDODataDouble(2, 0x2001, 0, 1), -5555.0),
            (dict(stdout="nothing\n"), lambda: c.Th_ReadSDODataDouble(2, 0x2001, 0, 1), -5555.0),
            (dict(stdout=""), lambda: c.Th_ReadSDODataDouble(2, 0x2001, 0, 1), -5555.0),
            (dict(stdout="2.5\n", status=3), lambda: c.Th_ReadSDODataDouble(2, 0x2001, 0, 1), -5555.0),
            (dict(stderr=""), lambda: c.Th_WriteSDOData(2, 0x607a, 0, 1, 3), 0),
            (dict(stderr=PROMPT), lambda: c.Th_WriteSDOData(2, 0x607a, 0, 1, 3), 0),
            (dict(stderr=PROMPT + "SDO transfer aborted\n"), lambda: c.Th_WriteSDOData(2, 0x607a, 0, 1, 3), -1),
            (dict(stderr="", status=1), lambda: c.Th_WriteSDODataWithoutSubindex(2, 0x607a, 1, 3), -1),
            (dict(stderr="", status=0), lambda: c.Th_WriteSDODataDouble(2, 0x2001, 0, 1.5, 1), 0),
            (dict(stderr="Killed\n", status=0), lambda: c.Th_WriteSDODataDoubleWithoutSubindex(2, 0x2001, 1.5, 1), -1),
        ]
        for answer, call, expected in cases:
            with self.subTest(answer=answer):
                self.stand.answer(**answer)
                self.assertEqual(expected, call())
                lines = self.until_ret()
                self.assertEqual("ret=%d" % expected if isinstance(expected, int) else "ret=%g" % expected, lines[-1])
                self.assertEqual(4 if answer.get("status") else 3, len(lines), lines)
                self.stand.runs()
        read = self.stand.result("ReadSDO.txt")
        self.assertEqual("2.5\n", read, "the last read's output, as the tool printed it")
        mode = os.stat(os.path.join(self.stand.data, "ReadSDO.txt")).st_mode
        self.assertEqual(0o600, stat.S_IMODE(mode))
        self.assertEqual(["ReadSDO.txt", "WriteSDO.txt"], sorted(os.listdir(self.stand.data)),
                         "no temporary file left")

    def test_a_value_that_cannot_be_written_runs_nothing(self):
        c = self.client
        cases = [
            ("Th_WriteSDODataDouble", lambda: c.Th_WriteSDODataDouble(1, 0x6081, 0, float("nan"), 1)),
            ("Th_WriteSDODataDouble", lambda: c.Th_WriteSDODataDouble(1, 0x6081, 0, float("inf"), 7)),
            ("Th_WriteSDODataDouble", lambda: c.Th_WriteSDODataDouble(1, 0x6081, 0, 1e39, 0)),  # beyond float
            ("Th_WriteSDODataDoubleWithoutSubindex", lambda: c.Th_WriteSDODataDoubleWithoutSubindex(1, 0x6081, float("-inf"), 1)),
            ("Th_WriteSDODataDoubleWithoutSubindex", lambda: c.Th_WriteSDODataDoubleWithoutSubindex(1, 0x6081, -1e39, 0)),
        ]
        for name, call in cases:
            with self.subTest(name=name):
                self.assertEqual(-1, call())
                lines = self.until_ret()
                self.assertEqual(name, lines[0])
                self.assertTrue(lines[1].startswith("SDO write refused: "), lines)
                self.assertEqual(["ret=-1"], lines[2:])
        self.assertEqual([], self.stand.runs())
        self.assertEqual("", self.stand.sudo_log())
        self.assertEqual(0, c.Th_WriteSDODataDouble(1, 0x6081, 0, 1e38, 0))  # within float: written
        self.assertEqual(1, len(self.stand.runs()))

    def test_a_run_that_writes_nothing_leaves_no_old_result_to_judge(self):
        self.stand.answer(stdout="0x0064 100\n")
        self.assertEqual(100, self.client.Th_ReadSDOData(2, 0x6041, 0, 6))
        self.engine.out.drain()
        os.remove(self.stand.sudo)  # sudo gone: nothing runs
        self.assertEqual(-5555, self.client.Th_ReadSDOData(2, 0x6041, 0, 6))
        lines = self.engine.out.drain()
        self.assertIn("SDO tool run failed: %s not found" % self.stand.sudo, lines)
        self.assertEqual("ret=-5555", lines[-1])
        self.assertIsNone(self.stand.result("ReadSDO.txt"))

    def test_two_calls_at_once_run_one_after_the_other(self):
        self.stand.answer(stdout="0x0001 1\n", sleep=0.4)
        other = self.engine.connect()
        self.addCleanup(other.close)
        answers = []
        threads = [threading.Thread(target=lambda conn=conn: answers.append(conn.Th_ReadSDOData(2, 0x6041, 0, 6)))
                   for conn in (self.client, other)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual([1, 1], answers)
        first, second = sorted(self.stand.runs(), key=lambda r: r["start"])
        self.assertLessEqual(first["end"], second["start"])
        lines = self.engine.out.drain()
        self.assertEqual(["Th_ReadSDOData", "ret=1"] * 2, [line for line in lines if not line.startswith("/")])

    def test_a_tool_that_does_not_end_is_stopped_and_the_call_fails(self):
        self.stand.answer(stderr="", sleep=60)
        began = time.monotonic()
        self.assertEqual(-1, self.client.Th_WriteSDOData(2, 0x607a, 0, 1, 3))
        self.assertLess(time.monotonic() - began, 20)
        lines = self.engine.out.drain()
        self.assertIn("SDO tool run failed: no end within 10 s, stopped", lines)
        # The tool's process group went with it: sleeping children are gone.
        time.sleep(0.2)
        for pid in os.listdir("/proc"):
            if pid.isdigit():
                try:
                    with open("/proc/%s/cmdline" % pid, "rb") as f:
                        self.assertNotIn(self.stand.tool.encode(), f.read())
                except OSError:
                    pass


class Refused(unittest.TestCase):
    def test_an_unusable_data_directory_runs_nothing(self):
        stand = Stand(self)
        open_dir = os.path.join(stand.dir, "open")
        os.mkdir(open_dir)
        os.chmod(open_dir, 0o777)
        cases = [(open_dir, "is writable by others"), (os.path.join(stand.dir, "missing"), "No such file"),
                 (stand.sudo, "is no directory")]
        for data_dir, why in cases:
            with self.subTest(data_dir=data_dir):
                engine, client = start(self, stand.env, ENGINE_DATA_DIR=data_dir)
                self.assertEqual(-5555, client.Th_ReadSDOData(2, 0x6041, 0, 6))
                self.assertEqual(-1, client.Th_WriteSDOData(2, 0x6040, 0, 1, 6))
                self.assertEqual(-5555.0, client.Th_ReadSDODataDouble(2, 0x2001, 0, 1))
                lines = engine.out.drain()
                self.assertEqual(9, len(lines), lines)
                self.assertIn(why, lines[1])
                self.assertEqual(["ret=-5555", "ret=-1", "ret=-5555"], lines[2::3])
                self.assertEqual([], stand.runs())
        self.assertEqual([], os.listdir(open_dir))

    def test_a_missing_tool_and_a_refused_password_fail_the_call(self):
        stand = Stand(self)
        stand.answer(stdout="0x0001 1\n")
        cases = [({"ENGINE_SDO_SUDO": "none", "ENGINE_SDO_TOOL": "/nonexistent/Quorlin"},
                  "SDO tool run failed: /nonexistent/Quorlin not found"),
                 ({"ENGINE_SDO_SUDO": "none", "ENGINE_SDO_TOOL": "no-such-tool-anywhere"},
                  "SDO tool run failed: no-such-tool-anywhere not found"),
                 ({"FAKE_PASSWORD": "not the one given"}, "SDO tool run failed: exit status 1")]
        for env, line in cases:
            with self.subTest(env=env):
                engine, client = start(self, stand.env, **env)
                self.assertEqual(-5555, client.Th_ReadSDOData(2, 0x6041, 0, 6))
                self.assertIn(line, engine.out.drain())
                self.assertEqual([], stand.runs())


class ThePassword(unittest.TestCase):
    def test_given_in_the_environment_reaches_sudo_and_no_child_environment(self):
        stand = Stand(self)
        env = dict(stand.env, ENGINE_SUDO_PASSWORD=PASSWORD,
                   ENGINE_SDO_TOOL=stand._script("envtool", "#!/bin/sh\necho '0x0001 1'\nenv\n"))
        del env["ENGINE_SUDO_PASSWORD_FILE"]
        engine, client = start(self, env)
        self.assertEqual(1, client.Th_ReadSDOData(2, 0x6041, 0, 6))  # sudo took it on its standard input
        printed = stand.result("ReadSDO.txt")
        self.assertIn("FAKE_DIR=", printed, "the tool printed its environment")
        self.assertNotIn("ENGINE_SUDO_PASSWORD", printed)
        self.assertNotIn(PASSWORD, printed)
        with open("/proc/%d/environ" % engine.process.pid, "rb") as f:
            environment = f.read()
        self.assertNotIn(PASSWORD.encode(), environment, "the engine's own environment no longer shows it")
        self.assertIn(b"FAKE_DIR=", environment)


class ThroughTheToolOnTheSimulatedBus(unittest.TestCase):
    def test_reads_and_writes_reach_the_bus(self):
        stand = Stand(self)
        state = os.path.join(stand.dir, "ethercat.state")
        engine, c = start(self, stand.env, ENGINE_SDO_SUDO="none", ENGINE_SDO_TOOL=QUORLIN, ETHERCAT_SIMULATION="1",
                          ETHERCAT_SIMULATION_STATE=state)
        self.assertEqual(567, c.Th_ReadSDOData(2, 0x6041, 0, 6))
        self.assertEqual(-2, c.Th_ReadSDOData(2, 0x2002, 0, 2))
        self.assertEqual(0, c.Th_WriteSDOData(2, 0x607a, 0, 123456, 3))
        self.assertEqual(123456, c.Th_ReadSDOData(2, 0x607a, 0, 3))
        self.assertEqual(0, c.Th_WriteSDOData(2, 0x607a, 0, -100, -1))  # the entry's own type
        self.assertEqual(-100, c.Th_ReadSDOData(2, 0x607a, 0, 3))
        self.assertEqual(0, c.Th_WriteSDODataWithoutSubindex(2, 0x6060, 6, 1))  # the whole object
        self.assertEqual(6, c.Th_ReadSDOData(2, 0x6060, 0, 1))
        self.assertEqual(2.5, c.Th_ReadSDODataDouble(2, 0x2001, 0, 1))
        self.assertEqual(0, c.Th_WriteSDODataDouble(2, 0x2001, 0, -0.75, 1))
        self.assertEqual(-0.75, c.Th_ReadSDODataDouble(2, 0x2001, 0, 1))
        self.assertEqual(0, c.Th_WriteSDODataDoubleWithoutSubindex(2, 0x2000, 0.5, 0))
        self.assertEqual(0.5, c.Th_ReadSDODataDouble(2, 0x2000, 0, 0))
        # Refusals of the bus fail the call.
        self.assertEqual(-1, c.Th_WriteSDOData(2, 0x6041, 0, 1, 6))  # read-only
        self.assertEqual(567, c.Th_ReadSDOData(2, 0x6041, 0, 6))
        self.assertEqual(-5555, c.Th_ReadSDOData(2, 0x7777, 0, 6))  # no such object
        self.assertIn("SDO transfer aborted", open(os.path.join(stand.data, "WriteSDO.txt")).read())

    def test_output_the_tool_cannot_write_fails_the_read(self):
        stand = Stand(self)
        state = os.path.join(stand.dir, "ethercat.state")
        bus = dict(os.environ, ETHERCAT_SIMULATION="1", ETHERCAT_SIMULATION_STATE=state)
        subprocess.run([QUORLIN, "download", "-p", "2", "--", "0x2001", "0", "-0.75"], env=bus, check=True)
        engine, c = start(self, stand.env, ENGINE_SDO_SUDO="none", ENGINE_SDO_TOOL=stand._script("full", FULL_DISK_TOOL),
                          QUORLIN=QUORLIN, ETHERCAT_SIMULATION="1", ETHERCAT_SIMULATION_STATE=state)
        # A read's line does not fit: "0xff" of "0xfffe -2", "-0.7" of "-0.75". The tool says so with its
        # exit status, and the call fails instead of answering the part that was written.
        self.assertEqual(-5555, c.Th_ReadSDOData(2, 0x2002, 0, 2))
        self.assertEqual(-5555.0, c.Th_ReadSDODataDouble(2, 0x2001, 0, 1))
        lines = engine.out.drain()
        self.assertEqual(2, lines.count("SDO tool run failed: exit status 1"), lines)
        self.assertEqual("-0.7", stand.result("ReadSDO.txt"), "the part of the line that was written")


if __name__ == "__main__":
    unittest.main()
