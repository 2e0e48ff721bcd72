"""Th_updateStatus over TCP against tasksim: every field of the snapshot from its member of the status
message, enumerations by value, texts bounded, bytes bit for bit. (That a snapshot is one whole
status message while tasksim rewrites it is torn_snapshot_test.cpp.)"""
import unittest

import engine_fixture as fx

# Where each field's source member lies in the image of EMC_STAT, and its kind: i int, d double,
# b bool, u unsigned char, t text, e enumeration, P pose (nine doubles), by record:
# (prefix of the fields, offset of the source record, [(field, offset in the record, kind)]).
TASK = 96
MOTION = 1176
TRAJ = 1276
SPINDLE = 4236
AXIS = 1896  # element i at AXIS + 260 i

TASK_FIELDS = [
    ("mode", 100, "e"), ("state", 104, "e"), ("execState", 108, "e"), ("interpState", 112, "e"),
    ("motionLine", 116, "i"), ("currentLine", 120, "i"), ("readLine", 124, "i"),
    ("optional_stop_state", 128, "b"), ("block_delete_state", 129, "b"), ("input_timeout", 130, "b"),
    ("file", 131, "t"), ("command", 386, "t"), ("g5x_offset", 644, "P"), ("g5x_index", 716, "i"),
    ("g92_offset", 720, "P"), ("rotation_xy", 792, "d"), ("toolOffset", 800, "P"),
    ("programUnits", 1000, "i"), ("interpreter_errcode", 1004, "i"), ("task_paused", 1008, "i"),
    ("delayLeft", 1012, "d"), ("queuedMDIcommands", 1020, "i"), ("CNC_Version", 1024, "t"),
    ("lookback_mode", 1032, "i"), ("running", 1068, "b"),
] + [("activeGCodes.activeGCode%d" % k, 872 + 4 * (k - 1), "i") for k in range(1, 17)] \
  + [("activeMCodes.activeMCode%d" % k, 936 + 4 * (k - 1), "i") for k in range(1, 11)] \
  + [("activeSettings.activeSetting%d" % k, 976 + 8 * (k - 1), "d") for k in range(1, 4)] \
  + [("spare%d" % k, 1036 + 4 * (k - 1), "i") for k in range(1, 9)] \
  + [("spare%d" % k, 1069 + (k - 9), "b") for k in range(9, 17)]

TRAJ_FIELDS = [
    ("linearUnits", 96, "d"), ("angularUnits", 104, "d"), ("cycleTime", 112, "d"), ("axes", 120, "i"),
    ("axis_mask", 124, "i"), ("mode", 128, "e"), ("enabled", 132, "b"), ("inpos", 133, "b"),
    ("queue", 136, "i"), ("activeQueue", 140, "i"), ("queueFull", 144, "b"), ("id", 148, "i"),
    ("n_number", 152, "i"), ("paused", 156, "b"), ("scale", 160, "d"), ("rapid_scale", 168, "d"),
    ("spindle_scale", 176, "d"), ("position", 184, "P"), ("actualPosition", 256, "P"), ("pos_cmd", 328, "P"),
    ("velocity", 400, "d"), ("acceleration", 408, "d"), ("maxVelocity", 416, "d"),
    ("maxAcceleration", 424, "d"), ("probedPosition", 432, "P"), ("probe_tripped", 504, "b"),
    ("probing", 505, "b"), ("probeval", 508, "i"), ("kinematics_type", 512, "i"), ("motion_type", 516, "i"),
    ("distance_to_go", 520, "d"), ("dtg", 528, "P"), ("current_vel", 600, "d"),
    ("feed_override_enabled", 608, "b"), ("spindle_override_enabled", 609, "b"),
    ("adaptive_feed_enabled", 610, "b"), ("feed_hold_enabled", 611, "b"), ("progress_all", 612, "d"),
]

AXIS_FIELDS = [("axisType", 100, "u")] + [
    (name, 104 + 8 * k, "d") for k, name in enumerate(
        ["units", "backlash", "minPositionLimit", "maxPositionLimit", "maxFerror", "minFerror", "ferrorCurrent",
         "ferrorHighMark", "output", "input", "velocity"])
] + [
    (name, 192 + k, "u") for k, name in enumerate(
        ["inpos", "homing", "homed", "fault", "enabled", "minSoftLimit", "maxSoftLimit", "minHardLimit",
         "maxHardLimit", "overrideLimits"])
] + [
    ("pipe_foconcentricitydiff", 204, "d"), ("drive_enable_status", 212, "i"), ("drive_error_status", 216, "i"),
    ("drive_error_id", 220, "i"), ("gantry_enable_status", 224, "i"), ("gantry_error_status", 228, "i"),
    ("gantry_error_id", 232, "i"), ("GantryAxisjointError", 236, "d"), ("GantryAxisError", 244, "i"),
    ("delaycal_state", 248, "i"), ("lag_delaytime", 252, "d"),  # from period_delay
]

SPINDLE_FIELDS = [("speed", 96, "d"), ("direction", 104, "i"), ("brake", 108, "i"), ("increasing", 112, "i"),
                  ("enabled", 116, "i"), ("orient_state", 120, "i"), ("orient_fault", 124, "i")]

MOTION_FIELDS = [("debug", 4724, "i"), ("lookbackend", 4728, "i"), ("regression_resume", 4732, "i"),
                 ("autoBreakPointFlag", 4768, "i")] \
  + [("synch_dis.synch_di%d" % k, 3188 + 4 * (k - 1), "i") for k in range(1, 65)] \
  + [("synch_dos.synch_do%d" % k, 3444 + 4 * (k - 1), "i") for k in range(1, 65)] \
  + [("analog_inputs.analog_input%d" % k, 3700 + 8 * (k - 1), "d") for k in range(1, 65)] \
  + [("analog_outputs.analog_output%d" % k, 4212 + 8 * (k - 1), "d") for k in range(1, 65)]

RECORDS = [("task.", TASK, TASK_FIELDS), ("motion.traj.", TRAJ, TRAJ_FIELDS),
           ("motion.spindle.", SPINDLE, SPINDLE_FIELDS), ("motion.", MOTION, MOTION_FIELDS)] \
  + [("motion.axis.axis%d." % (i + 1), AXIS + 260 * i, AXIS_FIELDS) for i in range(9)]

ENUMERATIONS = {"task.mode", "task.state", "task.execState", "task.interpState", "motion.traj.mode"}
POSE = ["tran.x", "tran.y", "tran.z", "a", "b", "c", "u", "v", "w"]
TEXT_WIDTH = {"file": 255, "command": 255, "CNC_Version": 8}


def sources():
    """(field path, image offset, kind) of every field of the snapshot."""
    for prefix, base, fields in RECORDS:
        for name, offset, kind in fields:
            if kind == "P":
                for k, part in enumerate(POSE):
                    yield prefix + name + "." + part, base + offset + 8 * k, "d"
            else:
                yield prefix + name, base + offset, kind


def filled_value(name, offset, kind):
    """What a field shows after tasksim's `fill`, which gives every member a value from its offset."""
    if kind == "i":
        return offset
    if kind == "d":
        return offset + 0.5
    if kind == "b":
        return bool(offset & 1)
    if kind == "u":
        byte = offset & 0xFF
        return byte - 256 if byte > 127 else byte
    if kind == "t":
        return ("m%d" % offset)[:TEXT_WIDTH[name.rsplit(".", 1)[1]]]
    if kind == "e":
        return 0  # no enumeration has a member of an offset's value
    raise ValueError(kind)


def snapshot_leaves(status):
    return {path: value for path, _, value in fx.leaves(status)}


class Snapshot(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.machine = fx.Machine("snapshot")
        cls.client = cls.machine.engine.connect()

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.machine.close()

    def setUp(self):
        self.machine.tasksim.control("fill")

    def set(self, offset, kind, value):
        self.machine.tasksim.control("set %d %s %s" % (offset, kind, value))

    def test_every_field_equals_its_source_member(self):
        got = snapshot_leaves(self.client.Th_updateStatus())
        table = list(sources())
        self.assertEqual(sorted(got), sorted(path for path, _, _ in table), "one source per field")
        for path, offset, kind in table:
            with self.subTest(field=path, offset=offset):
                self.assertEqual(filled_value(path, offset, kind), got[path])

    def test_enumerations_by_value(self):
        cases = [  # (member offset, value, field, expected)
            (TASK + 108, 7, "execState", 7), (TASK + 108, 6, "execState", 0), (TASK + 108, 10, "execState", 10),
            (TASK + 108, 11, "execState", 0), (TASK + 104, 5, "state", 5), (TASK + 104, 0, "state", 0),
            (TASK + 104, -1, "state", 0), (TASK + 100, 3, "mode", 3), (TASK + 112, 4, "interpState", 4),
            (TASK + 112, 5, "interpState", 0), (TRAJ + 128, 3, "traj.mode", 3), (TRAJ + 128, 4, "traj.mode", 0),
        ]
        for offset, value, field, expected in cases:
            with self.subTest(field=field, value=value):
                self.set(offset, "int", value)
                status = self.client.Th_updateStatus()
                record = status.motion.traj if field == "traj.mode" else status.task
                self.assertEqual(expected, getattr(record, field.split(".")[-1]))

    def test_texts_end_at_their_nul_or_their_width(self):
        version, lookback = TASK + 1024, TASK + 1032
        self.set(lookback, "int", 0x41414141)  # "AAAA", right after the version's eight bytes
        self.set(version, "text", "V2.34.56")
        self.assertEqual("V2.34.56", self.client.Th_updateStatus().task.CNC_Version)
        self.set(version, "text", "V2.34")
        self.assertEqual("V2.34", self.client.Th_updateStatus().task.CNC_Version)
        self.set(TASK + 131, "text", "f" * 255)
        self.set(TASK + 386, "text", "G1 X5")
        status = self.client.Th_updateStatus()
        self.assertEqual("f" * 255, status.task.file)
        self.assertEqual("G1 X5", status.task.command)

    def test_axis_members(self):
        ninth = AXIS + 260 * 8
        self.set(ninth + 252, "double", 0.25)  # period_delay
        self.set(AXIS + 194, "uchar", 255)  # homed of the first axis
        self.set(AXIS + 195, "uchar", 128)
        status = self.client.Th_updateStatus()
        self.assertEqual(0.25, status.motion.axis.axis9.lag_delaytime)
        self.assertEqual(-1, status.motion.axis.axis1.homed)
        self.assertEqual(-128, status.motion.axis.axis1.fault)

    def test_two_calls_without_new_status_are_equal(self):
        self.assertEqual(self.client.Th_updateStatus(), self.client.Th_updateStatus())
        self.assertEqual([], [line for line in self.machine.engine.out.drain() if line != "init"],
                         "Th_updateStatus prints nothing")

    def test_a_message_that_is_no_whole_status_leaves_the_last_snapshot(self):
        last = self.client.Th_updateStatus()
        for line in ("raw-status 11 272 0x5A", "raw-status 9999 12320 0x47", "raw-status 1999 64 0x33"):
            with self.subTest(line=line):
                self.machine.tasksim.control(line)
                self.assertEqual(last, self.client.Th_updateStatus())
                self.machine.tasksim.control("publish")


if __name__ == "__main__":
    unittest.main()
