"""The engine and the task controller stand-in as processes of a test.

`tasksim` runs on a copy of sim/tasksim.nml whose buffers have keys of the test process; the engine
joins the same copy, listens on a free port of 127.0.0.1 and attaches a capture segment of a key
of the test process. Segments, semaphores and files are removed when the fixture closes.

Environment (set by CTest): ENGINE, TASKSIM, TASKSIM_NML, ENGINE_IDL_GEN_PY (the generated
Python bindings) and ENGINE_IDL_TESTS (the directory of idl_support.py).
"""
import ctypes
import os
import queue
import socket
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.environ["ENGINE_IDL_TESTS"])
import idl_support  # noqa: E402
from thrift.protocol import TBinaryProtocol  # noqa: E402
from thrift.transport import TSocket, TTransport  # noqa: E402

ENGINE = os.environ["ENGINE"]
TASKSIM = os.environ["TASKSIM"]
TASKSIM_NML = os.environ["TASKSIM_NML"]

SERVICE, TTYPES = idl_support.load_generated()

# How long a test waits for something that should come.
PATIENCE = 20.0

_libc = ctypes.CDLL(None, use_errno=True)
_IPC_CREAT = 0o1000
_IPC_RMID = 0
_configurations = [0]


def _next_key_base():
    """Keys of this process: its pid in the middle bits, a running number below (as the C++ tests
    derive theirs), so no key meets another test's or the machine's."""
    n = _configurations[0]
    _configurations[0] += 1
    return 0x4E000000 | ((os.getpid() & 0xFFFF) << 8) | ((n & 0xF) << 4)


def remove_ipc(key):
    """Removes the shared-memory segment and the semaphore set of `key`, if there are any."""
    shm = _libc.shmget(ctypes.c_int(key), ctypes.c_size_t(0), 0)
    if shm >= 0:
        _libc.shmctl(shm, _IPC_RMID, None)
    sem = _libc.semget(ctypes.c_int(key), 0, 0)
    if sem >= 0:
        _libc.semctl(sem, 0, _IPC_RMID)


def create_segment(key, size):
    """Creates a shared-memory segment of `size` bytes for `key`."""
    if _libc.shmget(ctypes.c_int(key), ctypes.c_size_t(size), _IPC_CREAT | 0o600) < 0:
        raise OSError(ctypes.get_errno(), "shmget")


def attach_segment(key, size):
    """The segment of `key` mapped into this process, as a ctypes byte array of `size` bytes."""
    shm = _libc.shmget(ctypes.c_int(key), ctypes.c_size_t(0), 0)
    if shm < 0:
        raise OSError(ctypes.get_errno(), "shmget")
    _libc.shmat.restype = ctypes.c_void_p
    address = _libc.shmat(shm, None, 0)
    if address in (None, ctypes.c_void_p(-1).value):
        raise OSError(ctypes.get_errno(), "shmat")
    return (ctypes.c_ubyte * size).from_address(address)


def segment(key):
    """(size, attachments) of the segment of `key`, or None when there is none."""
    with open("/proc/sysvipc/shm") as f:
        header = f.readline().split()
        for line in f:
            fields = dict(zip(header, line.split()))
            if int(fields["key"]) == key:
                return int(fields["size"]), int(fields["nattch"])
    return None


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Lines:
    """The lines a child process writes on one stream, read by a thread of their own."""

    def __init__(self, stream):
        self._queue = queue.Queue()
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for line in stream:
            self._queue.put((time.monotonic(), line.rstrip("\n")))
        self._queue.put((time.monotonic(), None))

    def next(self, timeout=PATIENCE):
        """(time, line) of the next line; (time, None) at the end or when none comes in time."""
        try:
            return self._queue.get(timeout=timeout)
        except queue.Empty:
            return time.monotonic(), None

    def line(self, timeout=PATIENCE):
        return self.next(timeout)[1]

    def drain(self, quiet=0.3):
        """Every line that comes until none has come for `quiet` seconds."""
        lines = []
        while True:
            line = self.line(quiet)
            if line is None:
                return lines
            lines.append(line)


class NmlCopy:
    """A copy of sim/tasksim.nml whose buffers have keys of this process."""

    def __init__(self, stem):
        base = _next_key_base()
        self.keys = []
        out = []
        with open(TASKSIM_NML) as f:
            for line in f:
                fields = line.split()
                if len(fields) >= 10 and fields[0] == "B":
                    key = base + len(self.keys)
                    self.keys.append(key)
                    fields[9] = str(key)
                    line = " ".join(fields) + "\n"
                out.append(line)
        self.path = "/tmp/%s_%d_%d.nml" % (stem, os.getpid(), base & 0xFF)
        with open(self.path, "w") as f:
            f.writelines(out)
        self.remove()

    def remove(self):
        for key in self.keys:
            remove_ipc(key)

    def close(self):
        self.remove()
        if os.path.exists(self.path):
            os.remove(self.path)


class TaskSim:
    """tasksim on an NML file; control lines in, answers and command lines out."""

    def __init__(self, nml_path):
        self.process = subprocess.Popen([TASKSIM, nml_path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.out = Lines(self.process.stdout)
        ready = self.out.line()
        if ready != "tasksim: ready":
            self.stop()
            raise RuntimeError("tasksim did not start: %r" % ready)

    def control(self, line):
        """Sends a control line and answers tasksim's reply, which must be "ok ..."."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        reply = self.out.line()
        if reply is None or not reply.startswith("ok"):
            raise RuntimeError("tasksim refused %r: %r" % (line, reply))
        return reply

    def command(self, timeout=PATIENCE):
        """The next command line tasksim printed: (number, line); (None, None) when none came."""
        line = self.out.line(timeout)
        if line is None:
            return None, None
        return int(line.split()[0]), line

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=PATIENCE)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdin.close()
        self.process.stdout.close()


class Engine:
    """The engine program, with its trace lines and errors read as they come."""

    def __init__(self, nml_path, port, capture_key, extra_env=None):
        env = dict(os.environ)
        env.update({"ENGINE_PORT": str(port), "ENGINE_NML_FILE": nml_path,
                    "ENGINE_CAPTURE_KEY": str(capture_key)})
        env.pop("ENGINE_BIND", None)
        env.update(extra_env or {})
        self.port = port
        self.process = subprocess.Popen([ENGINE], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, env=env, bufsize=1)
        self.out = Lines(self.process.stdout)
        self.err = Lines(self.process.stderr)

    def accepting(self):
        """True when the engine's port takes a connection now."""
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def wait_until_accepting(self, timeout=PATIENCE):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.accepting():
                return True
            if self.process.poll() is not None:
                return False
            time.sleep(0.05)
        return False

    def connect(self, timeout_ms=int(PATIENCE * 1000)):
        return Connection(self.port, timeout_ms)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


class CountingTransport(TTransport.TTransportBase):
    """A transport that counts the bytes read through it."""

    def __init__(self, inner):
        self.inner = inner
        self.read_bytes = 0

    def isOpen(self):
        return self.inner.isOpen()

    def open(self):
        return self.inner.open()

    def close(self):
        return self.inner.close()

    def read(self, sz):
        data = self.inner.read(sz)
        self.read_bytes += len(data)
        return data

    def write(self, buf):
        self.inner.write(buf)

    def flush(self):
        self.inner.flush()


class Connection:
    """A generated EngineService client on its own TCP connection."""

    def __init__(self, port, timeout_ms):
        self.socket = TSocket.TSocket("127.0.0.1", port)
        self.socket.setTimeout(timeout_ms)
        self.counting = CountingTransport(self.socket)
        self.transport = TTransport.TBufferedTransport(self.counting)
        self.transport.open()
        self.client = SERVICE.Client(TBinaryProtocol.TBinaryProtocol(self.transport))

    def __getattr__(self, name):
        return getattr(self.client, name)

    def close(self):
        self.transport.close()


class Machine:
    """tasksim (unless left out) and the engine on one NML copy; closes everything it started."""

    def __init__(self, stem, with_tasksim=True, wait=True, extra_env=None):
        self.nml = NmlCopy(stem)
        self.capture_key = self.nml.keys[0] + 0x0F  # beside the buffers' keys, of this process too
        remove_ipc(self.capture_key)
        self.tasksim = TaskSim(self.nml.path) if with_tasksim else None
        self.engine = Engine(self.nml.path, free_port(), self.capture_key, extra_env)
        if wait and not self.engine.wait_until_accepting():
            self.close()
            raise RuntimeError("the engine does not accept connections")

    def start_tasksim(self):
        self.tasksim = TaskSim(self.nml.path)

    def close(self):
        self.engine.stop()
        if self.tasksim:
            self.tasksim.stop()
        self.nml.close()
        remove_ipc(self.capture_key)


def leaves(record, path=""):
    """(path, thrift type, value) of every leaf of a record, in field order."""
    for fid, ttype, name, typeargs in idl_support.fields(type(record).thrift_spec):
        value = getattr(record, name)
        p = path + "." + name if path else name
        if ttype == idl_support.TType.STRUCT:
            yield from leaves(value, p)
        else:
            yield p, ttype, value
