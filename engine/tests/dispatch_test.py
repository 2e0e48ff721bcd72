"""The engine's methods over TCP against tasksim: each prints its trace line, passes its arguments to
the NML client unchanged and answers what the client answers; the local answers (version,
operator messages, unit conversions, circle check and SDO access without a data directory)."""
import math
import os
import re
import socket
import struct
import tempfile
import unittest

import engine_fixture as fx
import idl_support
from thrift.Thrift import TType

# The command message each builder sends (type number), by method.
MESSAGE = {
    "Th_sendDebug": 22, "Th_sendEstop": 505, "Th_sendEstopReset": 505, "Th_sendDriveEnable": 505,
    "Th_sendDriveDisable": 505, "Th_sendDriveReset": 505, "Th_sendManual": 504, "Th_sendAuto": 504,
    "Th_sendMdi": 504, "Th_sendOverrideLimits": 129, "Th_sendJogStop": 120, "Th_sendJogCont": 124,
    "Th_sendJogIncr": 125, "Th_sendMistOn": 1404, "Th_sendMistOff": 1405, "Th_sendFloodOn": 1406,
    "Th_sendFloodOff": 1407, "Th_sendLubeOn": 1504, "Th_sendLubeOff": 1505, "Th_sendSpindleForward": 1304,
    "Th_sendSpindleReverse": 1304, "Th_sendSpindleOff": 1305, "Th_sendSpindleIncrease": 1309,
    "Th_sendSpindleDecrease": 1310, "Th_sendSpindleConstant": 1311, "Th_sendBrakeEngage": 1313,
    "Th_sendBrakeRelease": 1312, "Th_sendAbort": 503, "Th_sendHome": 123, "Th_sendHomeFlag": 3009,
    "Th_sendUnHome": 135, "Th_sendFeedOverride": 209, "Th_sendRapidOverride": 238,
    "Th_sendJogAcceleration": 140, "Th_sendSpindleOverride": 233, "Th_sendTaskPlanInit": 515,
    "Th_sendProgramOpen": 506, "Th_sendProgramRun": 507, "Th_sendProgramPause": 510,
    "Th_sendProgramResume": 512, "Th_sendSetOptionalStop": 517, "Th_sendProgramStep": 511,
    "Th_sendMdiCmd": 509, "Th_sendLoadToolTable": 1107, "Th_sendToolSetOffset": 1108,
    "Th_sendAxisSetBacklash": 134, "Th_sendAxisSetBacklashCycles": 154, "Th_sendAxisEnable": 121,
    "Th_sendAxisLoadComp": 131, "Th_sendSetTeleopEnable": 230, "Th_sendClearProbeTrippedFlag": 228,
    "Th_sendProbe": 229, "Th_sendAxisMinPositionLimit": 107, "Th_sendAxisMaxPositionLimit": 108,
    "Th_sendAxisFerror": 111, "Th_sendAxisMinFerror": 115, "Th_sendAxisG00Velocity": 141,
    "Th_sendAxisG00Acceleration": 142, "Th_sendAxisG00JerkUp": 143, "Th_sendAxisG00JerkDown": 156,
    "Th_sendAxisHomingParams": 112, "Th_sendAxisLimitTrigger": 136, "Th_sendAxisMaxVelocity": 116,
    "Th_sendAxisDefaultVelocity": 144, "Th_sendAxisMaxAcc": 145, "Th_sendAxisDefaultAcc": 146,
    "Th_sendAxisSoftlimitEnable": 526, "Th_sendAxisDefaultDec": 155, "Th_sendAxisEnableVelS": 147,
    "Th_sendAxisMaxAccTime": 148, "Th_sendAxisMaxJerk1": 149, "Th_sendAxisMaxJerk2": 157,
    "Th_sendAxisMaxJerk3": 158, "Th_sendAxisMaxJerk4": 159, "Th_sendAxisPauseAcc": 150,
    "Th_sendAxisPauseJerk": 151, "Th_sendAxisJogVelocity": 152, "Th_sendAxisJogDef": 153,
    "Th_sendTrajAngleTolerance": 160, "Th_sendTrajEnableVelS": 161, "Th_sendLookBack": 520,
    "Th_sendOpenBreakMode": 2000, "Th_sendCloseBreakMode": 2001, "Th_sendResumeBreakMode": 2002,
    "Th_sendTrajSmallCircleLimitEnable": 162, "Th_sendTrajSmallArcLimitEnable": 163,
    "Th_sendTrajBlendVelocityLimit": 192, "Th_sendRegressionDistance": 522, "Th_sendRegression": 521,
    "Th_sendLookbackDistance": 524, "Th_sendFixedDistanceLookback": 523, "Th_sendTrajPipeModule": 3000,
    "Th_sendTrajPipeCircleRadius": 3001, "Th_sendTrajPipeSquareLength": 3002,
    "Th_sendTrajPipeSquareWidth": 3003, "Th_sendTrajPipeSquareRadius": 3004,
    "Th_sendTrajPipeBlendVel": 3005, "Th_sendTrajPipeRunwayLength": 3006,
    "Th_sendTrajPipeRunwayWidth": 3007, "Th_sendTrajPipeRunwayRadius": 3008,
    "Th_sendTrajPipeEllipseMajoraxis": 3010, "Th_sendTrajPipeEllipseMinoraxis": 3011,
    "Th_sendTrajFiltertime": 525, "Th_sendSetTrajRotation": 226, "Th_sendTrajJogLimitEnable": 300,
    "Th_sendTrajCornerVelCoefficient": 3014, "Th_sendTrajCircleVelCoefficient": 3015,
    "Th_sendTrajContourErrorValue": 3017, "Th_sendTrajNurbsCurveEnable": 3018,
    "Th_sendemcTaskSetDriveEnable": 3019, "Th_sendemcTaskSetDriveReset": 3020,
    "Th_sendAxisGantryParams": 3021, "Th_sendAxisSecondMinPositionLimit": 3022,
    "Th_sendAxisSecondMaxPositionLimit": 3023, "Th_sendTrajRtcpMode": 3016,
    "Th_sendTrajSimulationEnable": 3024, "Th_sendTrajCornerCurveEnable": 3025,
    "Th_sendAxisFeedfrontParam": 3026, "Th_sendTrajFiltertype": 3027, "Th_sendLookForward": 3028,
    "Th_sendLookForwardDistance": 3029, "Th_sendLookForwardDistanceEnable": 3030,
    "Th_sendProcessFeed": 3031, "Th_send5AxisBA_dx": 3036, "Th_send5AxisBA_dy": 3037,
    "Th_send5AxisBA_dz": 3038, "Th_sendTrajReadaheadNumber": 3039, "Th_send5AxisBTOA_dx": 3040,
    "Th_send5AxisBTOA_dy": 3041, "Th_send5AxisBTOA_dz": 3042, "Th_sendJogAbs": 126,
    "Th_sendTrajAccuracy": 3043, "Th_sendTrajOverrideFilter": 3044, "Th_sendAxisDelayCal": 3045,
    "Th_sendHomePos": 3046, "Th_sendHomeBackoffDistance": 3047,
}
for family, first in (("RadiusRange", 164), ("ArcRange", 193), ("SmallCircleVelocityLimit", 168),
                      ("SmallCircleAccLimit", 172), ("SmallCircleJerkLimit", 176),
                      ("SmallArcVelocityLimit", 180), ("SmallArcAccLimit", 184), ("SmallArcJerkLimit", 188),
                      ("CircleVelLimit", 3032)):
    for k in range(4):
        MESSAGE["Th_sendTraj%s%d" % (family, k + 1)] = first + k

# How a builder changes an argument before it sends it (the rest go out as they came).
SENT_AS = {
    ("Th_sendJogCont", "speed"): lambda v: v / 60.0,
    ("Th_sendJogIncr", "speed"): lambda v: v / 60.0,
    ("Th_sendJogAbs", "speed"): lambda v: v / 60.0,
    ("Th_sendAxisDefaultAcc", "acc"): math.trunc,
    ("Th_sendAxisDefaultDec", "dec"): math.trunc,
    ("Th_sendRapidOverride", "rapidoverride"): lambda v: min(max(v, 0.0), 1.0),
}
# Arguments that choose the message rather than travel in it.
NOT_SENT = {("Th_sendAxisEnable", "val")}

# Trace lines that do not follow the rule (1 and 4 to 142 without "Th_", the others in full).
TRACE_EXCEPTIONS = {"Th_updateStatus": None, "Th_updateError": None, "Th_init": "init",
                    "Th_sendCircleCheck": "Th_sendCircleCheck:enable=%d",
                    "Th_sendAxisGantryParams": "Th_sendTrajGantryParams"}

# Answers of the methods that are no builders, for the arguments of `arguments`.
SDO_READ = -5555
SDO_READ_DOUBLE = -5555.0
SDO_WRITE = -1


def arguments(no, name):
    """Distinct arguments of method `no`: axes 0 to 8, other numbers from the method's number and
    the parameter's id (binary fractions, so they print exactly), texts naming the method."""
    args = {}
    for fid, ttype, pname, _ in idl_support.fields(getattr(fx.SERVICE, name + "_args").thrift_spec):
        if pname == "axis":
            args[pname] = no % 9
        elif ttype == TType.I32:
            args[pname] = no * 100 + fid
        elif ttype == TType.DOUBLE:
            args[pname] = no + fid / 8.0
        elif ttype == TType.BOOL:
            args[pname] = True
        else:
            args[pname] = "/tmp/%s_%d.txt" % (name, no)
    return args


def trace_line(no, name, args):
    if name in TRACE_EXCEPTIONS:
        t = TRACE_EXCEPTIONS[name]
        return t % args["enable"] if t and "%d" in t else t
    return name[3:] if no <= 142 else name


def numbers_in(line):
    """Every number that appears in a tasksim command line after its number and name."""
    return [float(x) for x in re.findall(r"[-+]?\d+(?:\.\d+)?(?:e[-+]?\d+)?", line.split(" ", 2)[2])] \
        if line.count(" ") >= 2 else []


class EveryMethod(unittest.TestCase):
    def setUp(self):
        # No data directory: the SDO methods refuse before running anything.
        self.machine = fx.Machine("dispatch", extra_env={"ENGINE_DATA_DIR": "/nonexistent/engine-dispatch"})
        self.addCleanup(self.machine.close)
        self.engine, self.tasksim = self.machine.engine, self.machine.tasksim
        self.engine.out.drain()  # the start-up lines
        self.client = self.engine.connect()
        self.addCleanup(self.client.close)

    def test_each_method_traces_forwards_and_answers(self):
        names = idl_support.method_names(fx.SERVICE)
        self.assertEqual(187, len(names))
        builders = 0
        for no, name in enumerate(names, start=1):
            with self.subTest(no=no, method=name):
                args = arguments(no, name)
                reply = getattr(self.client, name)(**args)
                expected_trace = trace_line(no, name, args)
                if expected_trace is not None:
                    self.assertEqual(expected_trace, self.engine.out.line())
                if "SDO" in name:
                    self.assertIn("SDO access refused: data directory /nonexistent/engine-dispatch",
                                  self.engine.out.line())
                    self.assertEqual("ret=%d" % reply, self.engine.out.line())

                if name in MESSAGE:
                    builders += 1
                    self.assertEqual(0, reply)
                    number, line = self.tasksim.command()
                    self.assertEqual(MESSAGE[name], number, line)
                    sent = numbers_in(line)
                    for pname, value in args.items():
                        if (name, pname) in NOT_SENT:
                            continue
                        if isinstance(value, str):
                            self.assertIn('"%s"' % value, line)
                        else:
                            self.assertIn(float(SENT_AS.get((name, pname), lambda v: v)(value)), sent,
                                          "%s=%r in %s" % (pname, value, line))
                elif name in ("Th_convertLinearUnits", "Th_convertAngularUnits"):
                    self.assertEqual(args["u"], reply)
                elif name == "Th_getEngineVersion":
                    self.assertEqual("23734", reply)
                elif name in ("Th_init",):
                    self.assertEqual(0, reply)
                elif name == "Th_checkStatus":
                    self.assertEqual(1, reply)
                elif name == "Th_iniLoad":
                    self.assertEqual(-1, reply)  # no such file
                elif name == "Th_sendCircleCheck":
                    self.assertEqual(0, reply)  # not 1: sampling stays off
                elif name.startswith("Th_ReadSDODataDouble"):
                    self.assertEqual(SDO_READ_DOUBLE, reply)
                elif name.startswith("Th_ReadSDO"):
                    self.assertEqual(SDO_READ, reply)
                elif name.startswith("Th_WriteSDO"):
                    self.assertEqual(SDO_WRITE, reply)
        self.assertEqual(172, builders)
        self.assertEqual([], self.tasksim.out.drain(), "one message per builder")
        self.assertEqual([], self.engine.out.drain(), "one trace line per method")

    def test_a_refused_axis_prints_its_trace_and_sends_nothing(self):
        self.assertEqual(-1, self.client.Th_sendJogCont(9, 600))
        self.assertEqual("sendJogCont", self.engine.out.line())
        self.assertEqual(0, self.client.Th_sendJogCont(8, 600))
        number, line = self.tasksim.command()
        self.assertEqual(124, number)
        self.assertIn("axis=8", line)  # the refused jog before it never arrived

    def test_a_text_ends_at_its_first_nul(self):
        self.assertEqual(0, self.client.Th_sendMdiCmd("G0 X1\x00G1 X2"))
        number, line = self.tasksim.command()
        self.assertEqual(509, number)
        self.assertIn('command="G0 X1"', line)

    def test_the_ini_file_named_over_rpc_sets_the_display_unit(self):
        with tempfile.NamedTemporaryFile("w", suffix=".ini", delete=False) as ini:
            ini.write("[DISPLAY]\nLINEAR_UNITS = INCH\n")
        self.addCleanup(os.remove, ini.name)
        self.assertEqual(25.4, self.client.Th_convertLinearUnits(25.4))
        self.assertEqual(0, self.client.Th_iniLoad(ini.name))
        self.assertAlmostEqual(1.0, self.client.Th_convertLinearUnits(25.4), places=12)
        self.assertEqual(-7.5, self.client.Th_convertAngularUnits(-7.5))
        self.assertEqual(0.0, self.client.Th_convertAngularUnits(0.0))


class OperatorMessages(unittest.TestCase):
    def setUp(self):
        self.machine = fx.Machine("messages")
        self.addCleanup(self.machine.close)
        self.machine.engine.out.drain()  # the start-up lines
        self.client = self.machine.engine.connect()
        self.addCleanup(self.client.close)

    def messages(self):
        m = self.client.Th_updateError()
        return m.error_string, m.operator_text_string, m.operator_display_string

    def test_nothing_pending_gives_three_empty_texts(self):
        self.assertEqual(("", "", ""), self.messages())

    def test_a_message_is_returned_by_the_next_call_only(self):
        self.machine.tasksim.control("text part loaded")
        self.assertEqual(("", "part loaded", ""), self.messages())
        self.assertEqual(("", "", ""), self.messages())

    def test_one_message_per_call(self):
        self.machine.tasksim.control("error door open")
        self.machine.tasksim.control("display 42 parts")
        self.assertEqual(("door open", "", ""), self.messages())
        self.assertEqual(("", "", "42 parts"), self.messages())
        self.assertEqual(("", "", ""), self.messages())
        self.assertEqual([], self.machine.engine.out.drain(), "Th_updateError prints nothing")


class Hostile(unittest.TestCase):
    def setUp(self):
        self.machine = fx.Machine("hostile")
        self.addCleanup(self.machine.close)

    def raw_call(self, payload):
        """Sends `payload` on a connection of its own; answers what comes back before the engine
        closes the connection (b"" when it closes at once), or None when it stays open."""
        with socket.create_connection(("127.0.0.1", self.machine.engine.port), timeout=5) as s:
            s.sendall(payload)
            try:
                return s.recv(4096)
            except ConnectionResetError:
                return b""
            except socket.timeout:
                return None

    def test_a_string_declared_huge_closes_only_its_own_connection(self):
        name = b"Th_sendMdiCmd"
        call = struct.pack(">iI", -2147418111, len(name)) + name + struct.pack(">i", 1)  # call, seqid 1
        field = struct.pack(">bh", 11, 1) + struct.pack(">i", 1000000) + b"G0"  # 1 MB declared, 2 sent
        self.assertEqual(b"", self.raw_call(call + field))
        client = self.machine.engine.connect()
        self.addCleanup(client.close)
        self.assertEqual("23734", client.Th_getEngineVersion())
        self.assertEqual(1, client.Th_checkStatus())


if __name__ == "__main__":
    unittest.main()
