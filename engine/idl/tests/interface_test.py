"""EngineService definition: the methods, records and enumerations as the interface fixes them.

Checked against the Python bindings generated from Engine.thrift: names, order, field ids
(1..N in declaration order, results as field 0) and wire types.
"""
import re
import unittest

import idl_support
from thrift.Thrift import TType

# No. result name(parameters): parameter ids run from 1 in the order given.
METHODS = """
  1 i32 Th_init()
  2 Th_EMC_STAT Th_updateStatus()
  3 Th_errorMessage Th_updateError()
  4 double Th_convertLinearUnits(double u)
  5 double Th_convertAngularUnits(double u)
  6 i32 Th_sendDebug(i32 level)
  7 i32 Th_sendEstop()
  8 i32 Th_sendEstopReset()
  9 i32 Th_sendDriveEnable()
 10 i32 Th_sendDriveDisable()
 11 i32 Th_sendDriveReset()
 12 i32 Th_sendManual()
 13 i32 Th_sendAuto()
 14 i32 Th_sendMdi()
 15 i32 Th_sendOverrideLimits(i32 axis)
 16 i32 Th_sendJogStop(i32 axis)
 17 i32 Th_sendJogCont(i32 axis, double speed)
 18 i32 Th_sendJogIncr(i32 axis, double speed, double incr)
 19 i32 Th_sendMistOn()
 20 i32 Th_sendMistOff()
 21 i32 Th_sendFloodOn()
 22 i32 Th_sendFloodOff()
 23 i32 Th_sendLubeOn()
 24 i32 Th_sendLubeOff()
 25 i32 Th_sendSpindleForward()
 26 i32 Th_sendSpindleReverse()
 27 i32 Th_sendSpindleOff()
 28 i32 Th_sendSpindleIncrease()
 29 i32 Th_sendSpindleDecrease()
 30 i32 Th_sendSpindleConstant()
 31 i32 Th_sendBrakeEngage()
 32 i32 Th_sendBrakeRelease()
 33 i32 Th_sendAbort()
 34 i32 Th_sendHome(i32 axis)
 35 i32 Th_sendHomeFlag(i32 axis)
 36 i32 Th_sendUnHome(i32 axis)
 37 i32 Th_sendFeedOverride(double feedoverride)
 38 i32 Th_sendRapidOverride(double rapidoverride)
 39 i32 Th_sendJogAcceleration(i32 axis, double acc)
 40 i32 Th_sendSpindleOverride(double spindleoverride)
 41 i32 Th_sendTaskPlanInit()
 42 i32 Th_sendProgramOpen(string program)
 43 i32 Th_sendProgramRun(i32 line)
 44 i32 Th_sendProgramPause()
 45 i32 Th_sendProgramResume()
 46 i32 Th_sendSetOptionalStop(bool state)
 47 i32 Th_sendProgramStep()
 48 i32 Th_sendMdiCmd(string mdi)
 49 i32 Th_sendLoadToolTable(string file)
 50 i32 Th_sendToolSetOffset(i32 tool, double length, double diameter)
 51 i32 Th_sendAxisSetBacklash(i32 axis, double backlash)
 52 i32 Th_sendAxisSetBacklashCycles(i32 axis, i32 backlash_cycles)
 53 i32 Th_sendAxisEnable(i32 axis, i32 val)
 54 i32 Th_sendAxisLoadComp(i32 axis, string file, i32 type)
 55 i32 Th_sendSetTeleopEnable(i32 enable)
 56 i32 Th_sendClearProbeTrippedFlag()
 57 i32 Th_sendProbe(double x, double y, double z)
 58 i32 Th_iniLoad(string filename)
 59 i32 Th_checkStatus()
 60 i32 Th_sendAxisMinPositionLimit(i32 axis, double limit)
 61 i32 Th_sendAxisMaxPositionLimit(i32 axis, double limit)
 62 i32 Th_sendAxisFerror(i32 axis, double ferror)
 63 i32 Th_sendAxisMinFerror(i32 axis, double ferror)
 64 i32 Th_sendAxisG00Velocity(i32 axis, double velocity)
 65 i32 Th_sendAxisG00Acceleration(i32 axis, double acc)
 66 i32 Th_sendAxisG00JerkUp(i32 axis, double jerk)
 67 i32 Th_sendAxisG00JerkDown(i32 axis, double jerk)
 68 i32 Th_sendAxisHomingParams(i32 axis, double home, double offset, double home_final_vel, double search_vel, double latch_vel, i32 use_index, i32 ignore_limits, i32 home_signal, i32 is_shared, i32 home_absolute_encoder, i32 home_sequence, i32 volatile_home, i32 locking_indexer, i32 high_level_trigger)
 69 i32 Th_sendAxisLimitTrigger(i32 axis, i32 high_level_trigger)
 70 i32 Th_sendAxisMaxVelocity(i32 axis, double vel)
 71 i32 Th_sendAxisDefaultVelocity(i32 axis, double vel)
 72 i32 Th_sendAxisMaxAcc(i32 axis, double acc)
 73 i32 Th_sendAxisDefaultAcc(i32 axis, double acc)
 74 i32 Th_sendAxisSoftlimitEnable(i32 axis, i32 enable)
 75 i32 Th_sendAxisDefaultDec(i32 axis, double dec)
 76 i32 Th_sendAxisEnableVelS(i32 axis, i32 val)
 77 i32 Th_sendAxisMaxAccTime(i32 axis, double acc_time)
 78 i32 Th_sendAxisMaxJerk1(i32 axis, double jerk)
 79 i32 Th_sendAxisMaxJerk2(i32 axis, double jerk)
 80 i32 Th_sendAxisMaxJerk3(i32 axis, double jerk)
 81 i32 Th_sendAxisMaxJerk4(i32 axis, double jerk)
 82 i32 Th_sendAxisPauseAcc(i32 axis, double acc)
 83 i32 Th_sendAxisPauseJerk(i32 axis, double jerk)
 84 i32 Th_sendAxisJogVelocity(i32 axis, double vel)
 85 i32 Th_sendAxisJogDef(i32 axis, double direction)
 86 i32 Th_sendTrajAngleTolerance(double angle_tolerance)
 87 i32 Th_sendTrajEnableVelS(double enable)
 88 i32 Th_sendLookBack(i32 mode, double lookback_vel)
 89 i32 Th_sendOpenBreakMode()
 90 i32 Th_sendCloseBreakMode()
 91 i32 Th_sendResumeBreakMode(double vel)
 92 i32 Th_sendTrajSmallCircleLimitEnable(i32 enable)
 93 i32 Th_sendTrajSmallArcLimitEnable(i32 enable)
 94 i32 Th_sendTrajRadiusRange1(double radius)
 95 i32 Th_sendTrajRadiusRange2(double radius)
 96 i32 Th_sendTrajRadiusRange3(double radius)
 97 i32 Th_sendTrajRadiusRange4(double radius)
 98 i32 Th_sendTrajArcRange1(double radius)
 99 i32 Th_sendTrajArcRange2(double radius)
100 i32 Th_sendTrajArcRange3(double radius)
101 i32 Th_sendTrajArcRange4(double radius)
102 i32 Th_sendTrajSmallCircleVelocityLimit1(double vel)
103 i32 Th_sendTrajSmallCircleVelocityLimit2(double vel)
104 i32 Th_sendTrajSmallCircleVelocityLimit3(double vel)
105 i32 Th_sendTrajSmallCircleVelocityLimit4(double vel)
106 i32 Th_sendTrajSmallCircleAccLimit1(double acc)
107 i32 Th_sendTrajSmallCircleAccLimit2(double acc)
108 i32 Th_sendTrajSmallCircleAccLimit3(double acc)
109 i32 Th_sendTrajSmallCircleAccLimit4(double acc)
110 i32 Th_sendTrajSmallCircleJerkLimit1(double jerk)
111 i32 Th_sendTrajSmallCircleJerkLimit2(double jerk)
112 i32 Th_sendTrajSmallCircleJerkLimit3(double jerk)
113 i32 Th_sendTrajSmallCircleJerkLimit4(double jerk)
114 i32 Th_sendTrajSmallArcVelocityLimit1(double vel)
115 i32 Th_sendTrajSmallArcVelocityLimit2(double vel)
116 i32 Th_sendTrajSmallArcVelocityLimit3(double vel)
117 i32 Th_sendTrajSmallArcVelocityLimit4(double vel)
118 i32 Th_sendTrajSmallArcAccLimit1(double acc)
119 i32 Th_sendTrajSmallArcAccLimit2(double acc)
120 i32 Th_sendTrajSmallArcAccLimit3(double acc)
121 i32 Th_sendTrajSmallArcAccLimit4(double acc)
122 i32 Th_sendTrajSmallArcJerkLimit1(double jerk)
123 i32 Th_sendTrajSmallArcJerkLimit2(double jerk)
124 i32 Th_sendTrajSmallArcJerkLimit3(double jerk)
125 i32 Th_sendTrajSmallArcJerkLimit4(double jerk)
126 i32 Th_sendTrajBlendVelocityLimit(double velocity)
127 i32 Th_sendRegressionDistance(double distance)
128 i32 Th_sendRegression(i32 enable)
129 i32 Th_sendLookbackDistance(double distance)
130 i32 Th_sendFixedDistanceLookback(i32 enable)
131 i32 Th_sendTrajPipeModule(i32 moduleType)
132 i32 Th_sendTrajPipeCircleRadius(double radius)
133 i32 Th_sendTrajPipeSquareLength(double length)
134 i32 Th_sendTrajPipeSquareWidth(double width)
135 i32 Th_sendTrajPipeSquareRadius(double radius)
136 i32 Th_sendTrajPipeBlendVel(bool enable)
137 i32 Th_sendTrajPipeRunwayLength(double length)
138 i32 Th_sendTrajPipeRunwayWidth(double width)
139 i32 Th_sendTrajPipeRunwayRadius(double radius)
140 i32 Th_sendTrajPipeEllipseMajoraxis(double majoraxis)
141 i32 Th_sendTrajPipeEllipseMinoraxis(double minoraxis)
142 i32 Th_sendTrajFiltertime(double filtertime)
143 i32 Th_sendSetTrajRotation(double rotation_xy)
144 i32 Th_sendCircleCheck(i32 enable)
145 i32 Th_sendTrajJogLimitEnable(i32 enable)
146 i32 Th_sendTrajCornerVelCoefficient(double coefficient)
147 i32 Th_WriteSDOData(i32 slaveNum, i32 index, i32 subIndex, i32 value, i32 type)
148 i32 Th_WriteSDODataWithoutSubindex(i32 slaveNum, i32 index, i32 value, i32 type)
149 i32 Th_ReadSDOData(i32 slaveNum, i32 index, i32 subIndex, i32 type)
150 i32 Th_sendTrajCircleVelCoefficient(double coefficient)
151 i32 Th_sendTrajContourErrorValue(double contour_err)
152 i32 Th_sendTrajNurbsCurveEnable(i32 enable)
153 i32 Th_sendemcTaskSetDriveEnable(i32 enable)
154 i32 Th_sendemcTaskSetDriveReset()
155 i32 Th_sendAxisGantryParams(i32 axis, i32 enable_gantry, i32 direction_gantry, double ferror_gantry)
156 i32 Th_sendAxisSecondMinPositionLimit(i32 axis, double limit)
157 i32 Th_sendAxisSecondMaxPositionLimit(i32 axis, double limit)
158 i32 Th_sendTrajRtcpMode(i32 mode)
159 i32 Th_sendTrajSimulationEnable(i32 enable)
160 i32 Th_sendTrajCornerCurveEnable(i32 enable)
161 i32 Th_sendAxisFeedfrontParam(i32 axis, double kpp)
162 i32 Th_sendTrajFiltertype(i32 filtertype)
163 i32 Th_sendLookForward(double lookforward_vel)
164 i32 Th_sendLookForwardDistance(double distance)
165 i32 Th_sendLookForwardDistanceEnable(i32 enable)
166 i32 Th_sendProcessFeed(double process_feed)
167 i32 Th_sendTrajCircleVelLimit1(double coefficient)
168 i32 Th_sendTrajCircleVelLimit2(double coefficient)
169 i32 Th_sendTrajCircleVelLimit3(double coefficient)
170 i32 Th_sendTrajCircleVelLimit4(double coefficient)
171 i32 Th_send5AxisBA_dx(double BA_dx)
172 i32 Th_send5AxisBA_dy(double BA_dy)
173 i32 Th_send5AxisBA_dz(double BA_dz)
174 i32 Th_sendTrajReadaheadNumber(i32 readahead_num)
175 i32 Th_send5AxisBTOA_dx(double BTOA_dx)
176 i32 Th_send5AxisBTOA_dy(double BTOA_dy)
177 i32 Th_send5AxisBTOA_dz(double BTOA_dz)
178 string Th_getEngineVersion()
179 i32 Th_sendJogAbs(i32 axis, double speed, double pos)
180 i32 Th_sendTrajAccuracy(double accuracy)
181 i32 Th_sendTrajOverrideFilter(i32 time)
182 i32 Th_sendAxisDelayCal(i32 axis)
183 i32 Th_sendHomePos(i32 axis, double pos)
184 i32 Th_WriteSDODataDouble(i32 slaveNum, i32 index, i32 subIndex, double value, i32 type)
185 i32 Th_WriteSDODataDoubleWithoutSubindex(i32 slaveNum, i32 index, double value, i32 type)
186 double Th_ReadSDODataDouble(i32 slaveNum, i32 index, i32 subIndex, i32 type)
187 i32 Th_sendHomeBackoffDistance(i32 axis, double distance)
"""

ENUMS = [
    ("Th_EMC_TASK_MODE_ENUM", "MANUAL 1, AUTO 2, MDI 3"),
    ("Th_EMC_TASK_STATE_ENUM", "ESTOP 1, ESTOP_RESET 2, OFF 3, ON 4, RESET 5"),
    ("Th_EMC_TASK_EXEC_ENUM", "ERROR 1, DONE 2, WAITING_FOR_MOTION 3, WAITING_FOR_MOTION_QUEUE 4, "
                              "WAITING_FOR_IO 5, WAITING_FOR_MOTION_AND_IO 7, WAITING_FOR_DELAY 8, "
                              "WAITING_FOR_SYSTEM_CMD 9, WAITING_FOR_SPINDLE_ORIENTED 10"),
    ("Th_EMC_TASK_INTERP_ENUM", "IDLE 1, READING 2, PAUSED 3, WAITING 4"),
    ("Th_EMC_TRAJ_MODE_ENUM", "FREE 1, COORD 2, TELEOP 3"),
]


def numbered(type_name, stem, count):
    return ", ".join("%s %s%d" % (type_name, stem, n) for n in range(1, count + 1))


POSE = "Th_EmcPose"
# Records in declaration order; fields "type name" with ids 1..N. Enumeration fields travel as i32.
RECORDS = [
    ("Th_errorMessage", "string error_string, string operator_text_string, string operator_display_string"),
    ("Th_PmCartesian", "double x, double y, double z"),
    ("Th_EmcPose", "Th_PmCartesian tran, double a, double b, double c, double u, double v, double w"),
    ("Th_EMC_TRAJ_STAT",
     "double linearUnits, double angularUnits, double cycleTime, i32 axes, i32 axis_mask, "
     "Th_EMC_TRAJ_MODE_ENUM mode, bool enabled, bool inpos, i32 queue, i32 activeQueue, bool queueFull, "
     "i32 id, i32 n_number, bool paused, double scale, double rapid_scale, double spindle_scale, "
     f"{POSE} position, {POSE} actualPosition, double velocity, double acceleration, double maxVelocity, "
     f"double maxAcceleration, {POSE} probedPosition, bool probe_tripped, bool probing, i32 probeval, "
     f"i32 kinematics_type, i32 motion_type, double distance_to_go, {POSE} dtg, double current_vel, "
     "bool feed_override_enabled, bool spindle_override_enabled, bool adaptive_feed_enabled, "
     f"bool feed_hold_enabled, {POSE} pos_cmd, double progress_all"),
    ("Th_EMC_AXIS_STAT",
     "byte axisType, double units, double backlash, double minPositionLimit, double maxPositionLimit, "
     "double maxFerror, double minFerror, double ferrorCurrent, double ferrorHighMark, double output, "
     "double input, double velocity, byte inpos, byte homing, byte homed, byte fault, byte enabled, "
     "byte minSoftLimit, byte maxSoftLimit, byte minHardLimit, byte maxHardLimit, byte overrideLimits, "
     "double pipe_foconcentricitydiff, i32 drive_enable_status, i32 drive_error_status, i32 drive_error_id, "
     "i32 gantry_enable_status, i32 gantry_error_status, i32 gantry_error_id, double GantryAxisjointError, "
     "i32 GantryAxisError, i32 delaycal_state, double lag_delaytime"),
    ("Th_EMC_SPINDLE_STAT",
     "double speed, i32 direction, i32 brake, i32 increasing, i32 enabled, i32 orient_state, i32 orient_fault"),
    ("ST_activeGCodes", numbered("i32", "activeGCode", 16)),
    ("ST_activeMCodes", numbered("i32", "activeMCode", 10)),
    ("ST_activeSettings", numbered("double", "activeSetting", 3)),
    ("Th_EMC_TASK_STAT",
     "Th_EMC_TASK_MODE_ENUM mode, Th_EMC_TASK_STATE_ENUM state, Th_EMC_TASK_EXEC_ENUM execState, "
     "Th_EMC_TASK_INTERP_ENUM interpState, i32 motionLine, i32 currentLine, i32 readLine, "
     "bool optional_stop_state, bool block_delete_state, bool input_timeout, string file, string command, "
     f"{POSE} g5x_offset, i32 g5x_index, {POSE} g92_offset, double rotation_xy, {POSE} toolOffset, "
     "ST_activeGCodes activeGCodes, ST_activeMCodes activeMCodes, ST_activeSettings activeSettings, "
     "i32 programUnits, i32 interpreter_errcode, i32 task_paused, double delayLeft, i32 queuedMDIcommands, "
     "string CNC_Version, i32 lookback_mode, " + numbered("i32", "spare", 8) + ", bool running, "
     + ", ".join("bool spare%d" % n for n in range(9, 17))),
    ("Th_EMC_AXIS_STAT_ALL", numbered("Th_EMC_AXIS_STAT", "axis", 9)),
    ("ST_synch_dis", numbered("i32", "synch_di", 64)),
    ("ST_synch_dos", numbered("i32", "synch_do", 64)),
    ("ST_analog_inputs", numbered("double", "analog_input", 64)),
    ("ST_analog_outputs", numbered("double", "analog_output", 64)),
    ("Th_EMC_MOTION_STAT",
     "Th_EMC_TRAJ_STAT traj, Th_EMC_AXIS_STAT_ALL axis, Th_EMC_SPINDLE_STAT spindle, ST_synch_dis synch_dis, "
     "ST_synch_dos synch_dos, ST_analog_inputs analog_inputs, ST_analog_outputs analog_outputs, i32 debug, "
     "i32 lookbackend, i32 regression_resume, i32 autoBreakPointFlag"),
    ("Th_EMC_STAT", "Th_EMC_TASK_STAT task, Th_EMC_MOTION_STAT motion"),
]

ENUM_NAMES = {name for name, _ in ENUMS}


def described(fields):
    """thrift_spec entries as "type name" (records by class name, plain types by wire type)."""
    out = []
    for _, ttype, name, typeargs in fields:
        type_name = typeargs[0].__name__ if ttype == TType.STRUCT else idl_support.TYPE_NAMES[ttype]
        out.append("%s %s" % (type_name, name))
    return out


def wire_form(decl):
    type_name, name = decl.split()
    return ("i32 " + name) if type_name in ENUM_NAMES else decl


class Interface(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service, cls.ttypes = idl_support.load_generated()

    def test_methods_in_order_with_parameter_ids_and_types(self):
        expected = [re.fullmatch(r"\s*(\d+) (\w+) (\w+)\((.*)\)", line).groups()
                    for line in METHODS.strip().splitlines()]
        self.assertEqual([int(no) for no, _, _, _ in expected], list(range(1, 188)))
        names = idl_support.method_names(self.service)
        self.assertEqual(names, [name for _, _, name, _ in expected])
        self.assertEqual(list(self.service.Processor(None)._processMap), names)
        for no, result, name, params in expected:
            with self.subTest(method=name):
                args = idl_support.fields(getattr(self.service, name + "_args").thrift_spec)
                self.assertEqual([fid for fid, _, _, _ in args], list(range(1, len(args) + 1)))
                self.assertEqual(described(args), [p for p in params.split(", ") if p])
                results = idl_support.fields(getattr(self.service, name + "_result").thrift_spec)
                self.assertEqual([(fid, fname) for fid, _, fname, _ in results], [(0, "success")])
                self.assertEqual(described(results), [result + " success"])

    def test_parameter_and_result_totals(self):
        params, results = {}, {}
        for name in idl_support.method_names(self.service):
            for decl in described(idl_support.fields(getattr(self.service, name + "_args").thrift_spec)):
                params[decl.split()[0]] = params.get(decl.split()[0], 0) + 1
            result = described(idl_support.fields(getattr(self.service, name + "_result").thrift_spec))[0]
            results[result.split()[0]] = results.get(result.split()[0], 0) + 1
        self.assertEqual(params, {"double": 119, "i32": 108, "string": 5, "bool": 2})
        self.assertEqual(results, {"i32": 181, "double": 3, "string": 1, "Th_EMC_STAT": 1, "Th_errorMessage": 1})

    def test_records_fields_ids_and_declaration_order(self):
        declared = [name for name, value in vars(self.ttypes).items()
                    if isinstance(value, type) and hasattr(value, "thrift_spec")
                    and value.__module__ == self.ttypes.__name__]
        self.assertEqual(declared, [name for name, _ in RECORDS])
        for record, decls in RECORDS:
            with self.subTest(record=record):
                fields = idl_support.fields(getattr(self.ttypes, record).thrift_spec)
                self.assertEqual([fid for fid, _, _, _ in fields], list(range(1, len(fields) + 1)))
                self.assertEqual(described(fields), [wire_form(d) for d in decls.split(", ")])

    def test_enumerations(self):
        for enum, members in ENUMS:
            with self.subTest(enum=enum):
                prefix = enum[:-len("ENUM")]
                expected = {int(v): prefix + n for n, v in (m.split() for m in members.split(", "))}
                self.assertEqual(getattr(self.ttypes, enum)._VALUES_TO_NAMES, expected)


if __name__ == "__main__":
    unittest.main()
