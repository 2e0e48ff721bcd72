// The methods of EngineService that the handler passes on to the NML client, one row each:
//
//   F(number, result, method, trace, operation, (parameters), (arguments))
//
// `number` is the method's place in the interface (1 to 187), `trace` the line it prints before it
// acts, `operation` the client operation or command builder it calls with `arguments` (the
// parameters unchanged, a text as its NUL-terminated characters) and whose result it answers.
// Methods up to 142 trace their name without "Th_", later ones their full name; method 155 traces
// "Th_sendTrajGantryParams". The methods that answer in the handler itself (start-up, status,
// operator messages, version, circle check, SDO access) are not rows.
//
// Every method of EngineServiceIf is pure virtual and every row is declared `override`: a missing
// row or a row whose parameters differ from the interface does not compile.

#ifndef ENGINE_ENGINESERVICE_METHODS_HH
#define ENGINE_ENGINESERVICE_METHODS_HH

// clang-format off
#define ENGINE_FORWARDING_METHODS(F) \
  F(4, double, Th_convertLinearUnits, "convertLinearUnits", convertLinearUnits, (double u), (u)) \
  F(5, double, Th_convertAngularUnits, "convertAngularUnits", convertAngularUnits, (double u), (u)) \
  F(6, int32_t, Th_sendDebug, "sendDebug", sendDebug, (int32_t level), (level)) \
  F(7, int32_t, Th_sendEstop, "sendEstop", sendEstop, (), ()) \
  F(8, int32_t, Th_sendEstopReset, "sendEstopReset", sendEstopReset, (), ()) \
  F(9, int32_t, Th_sendDriveEnable, "sendDriveEnable", sendDriveEnable, (), ()) \
  F(10, int32_t, Th_sendDriveDisable, "sendDriveDisable", sendDriveDisable, (), ()) \
  F(11, int32_t, Th_sendDriveReset, "sendDriveReset", sendDriveReset, (), ()) \
  F(12, int32_t, Th_sendManual, "sendManual", sendManual, (), ()) \
  F(13, int32_t, Th_sendAuto, "sendAuto", sendAuto, (), ()) \
  F(14, int32_t, Th_sendMdi, "sendMdi", sendMdi, (), ()) \
  F(15, int32_t, Th_sendOverrideLimits, "sendOverrideLimits", sendOverrideLimits, (int32_t axis), (axis)) \
  F(16, int32_t, Th_sendJogStop, "sendJogStop", sendJogStop, (int32_t axis), (axis)) \
  F(17, int32_t, Th_sendJogCont, "sendJogCont", sendJogCont, (int32_t axis, double speed), (axis, speed)) \
  F(18, int32_t, Th_sendJogIncr, "sendJogIncr", sendJogIncr, (int32_t axis, double speed, double incr), (axis, speed, incr)) \
  F(19, int32_t, Th_sendMistOn, "sendMistOn", sendMistOn, (), ()) \
  F(20, int32_t, Th_sendMistOff, "sendMistOff", sendMistOff, (), ()) \
  F(21, int32_t, Th_sendFloodOn, "sendFloodOn", sendFloodOn, (), ()) \
  F(22, int32_t, Th_sendFloodOff, "sendFloodOff", sendFloodOff, (), ()) \
  F(23, int32_t, Th_sendLubeOn, "sendLubeOn", sendLubeOn, (), ()) \
  F(24, int32_t, Th_sendLubeOff, "sendLubeOff", sendLubeOff, (), ()) \
  F(25, int32_t, Th_sendSpindleForward, "sendSpindleForward", sendSpindleForward, (), ()) \
  F(26, int32_t, Th_sendSpindleReverse, "sendSpindleReverse", sendSpindleReverse, (), ()) \
  F(27, int32_t, Th_sendSpindleOff, "sendSpindleOff", sendSpindleOff, (), ()) \
  F(28, int32_t, Th_sendSpindleIncrease, "sendSpindleIncrease", sendSpindleIncrease, (), ()) \
  F(29, int32_t, Th_sendSpindleDecrease, "sendSpindleDecrease", sendSpindleDecrease, (), ()) \
  F(30, int32_t, Th_sendSpindleConstant, "sendSpindleConstant", sendSpindleConstant, (), ()) \
  F(31, int32_t, Th_sendBrakeEngage, "sendBrakeEngage", sendBrakeEngage, (), ()) \
  F(32, int32_t, Th_sendBrakeRelease, "sendBrakeRelease", sendBrakeRelease, (), ()) \
  F(33, int32_t, Th_sendAbort, "sendAbort", sendAbort, (), ()) \
  F(34, int32_t, Th_sendHome, "sendHome", sendHome, (int32_t axis), (axis)) \
  F(35, int32_t, Th_sendHomeFlag, "sendHomeFlag", sendHomeFlag, (int32_t axis), (axis)) \
  F(36, int32_t, Th_sendUnHome, "sendUnHome", sendUnHome, (int32_t axis), (axis)) \
  F(37, int32_t, Th_sendFeedOverride, "sendFeedOverride", sendFeedOverride, (double feedoverride), (feedoverride)) \
  F(38, int32_t, Th_sendRapidOverride, "sendRapidOverride", sendRapidOverride, (double rapidoverride), (rapidoverride)) \
  F(39, int32_t, Th_sendJogAcceleration, "sendJogAcceleration", sendJogAcceleration, (int32_t axis, double acc), (axis, acc)) \
  F(40, int32_t, Th_sendSpindleOverride, "sendSpindleOverride", sendSpindleOverride, (double spindleoverride), (spindleoverride)) \
  F(41, int32_t, Th_sendTaskPlanInit, "sendTaskPlanInit", sendTaskPlanInit, (), ()) \
  F(42, int32_t, Th_sendProgramOpen, "sendProgramOpen", sendProgramOpen, (const std::string& program), (program.c_str())) \
  F(43, int32_t, Th_sendProgramRun, "sendProgramRun", sendProgramRun, (int32_t line), (line)) \
  F(44, int32_t, Th_sendProgramPause, "sendProgramPause", sendProgramPause, (), ()) \
  F(45, int32_t, Th_sendProgramResume, "sendProgramResume", sendProgramResume, (), ()) \
  F(46, int32_t, Th_sendSetOptionalStop, "sendSetOptionalStop", sendSetOptionalStop, (bool state), (state)) \
  F(47, int32_t, Th_sendProgramStep, "sendProgramStep", sendProgramStep, (), ()) \
  F(48, int32_t, Th_sendMdiCmd, "sendMdiCmd", sendMdiCmd, (const std::string& mdi), (mdi.c_str())) \
  F(49, int32_t, Th_sendLoadToolTable, "sendLoadToolTable", sendLoadToolTable, (const std::string& file), (file.c_str())) \
  F(50, int32_t, Th_sendToolSetOffset, "sendToolSetOffset", sendToolSetOffset, (int32_t tool, double length, double diameter), (tool, length, diameter)) \
  F(51, int32_t, Th_sendAxisSetBacklash, "sendAxisSetBacklash", sendAxisSetBacklash, (int32_t axis, double backlash), (axis, backlash)) \
  F(52, int32_t, Th_sendAxisSetBacklashCycles, "sendAxisSetBacklashCycles", sendAxisSetBacklashCycles, (int32_t axis, int32_t backlash_cycles), (axis, backlash_cycles)) \
  F(53, int32_t, Th_sendAxisEnable, "sendAxisEnable", sendAxisEnable, (int32_t axis, int32_t val), (axis, val)) \
  F(54, int32_t, Th_sendAxisLoadComp, "sendAxisLoadComp", sendAxisLoadComp, (int32_t axis, const std::string& file, int32_t type), (axis, file.c_str(), type)) \
  F(55, int32_t, Th_sendSetTeleopEnable, "sendSetTeleopEnable", sendSetTeleopEnable, (int32_t enable), (enable)) \
  F(56, int32_t, Th_sendClearProbeTrippedFlag, "sendClearProbeTrippedFlag", sendClearProbeTrippedFlag, (), ()) \
  F(57, int32_t, Th_sendProbe, "sendProbe", sendProbe, (double x, double y, double z), (x, y, z)) \
  F(58, int32_t, Th_iniLoad, "iniLoad", iniLoad, (const std::string& filename), (filename.c_str())) \
  F(59, int32_t, Th_checkStatus, "checkStatus", checkStatus, (), ()) \
  F(60, int32_t, Th_sendAxisMinPositionLimit, "sendAxisMinPositionLimit", sendAxisMinPositionLimit, (int32_t axis, double limit), (axis, limit)) \
  F(61, int32_t, Th_sendAxisMaxPositionLimit, "sendAxisMaxPositionLimit", sendAxisMaxPositionLimit, (int32_t axis, double limit), (axis, limit)) \
  F(62, int32_t, Th_sendAxisFerror, "sendAxisFerror", sendAxisFerror, (int32_t axis, double ferror), (axis, ferror)) \
  F(63, int32_t, Th_sendAxisMinFerror, "sendAxisMinFerror", sendAxisMinFerror, (int32_t axis, double ferror), (axis, ferror)) \
  F(64, int32_t, Th_sendAxisG00Velocity, "sendAxisG00Velocity", sendAxisG00Velocity, (int32_t axis, double velocity), (axis, velocity)) \
  F(65, int32_t, Th_sendAxisG00Acceleration, "sendAxisG00Acceleration", sendAxisG00Acceleration, (int32_t axis, double acc), (axis, acc)) \
  F(66, int32_t, Th_sendAxisG00JerkUp, "sendAxisG00JerkUp", sendAxisG00JerkUp, (int32_t axis, double jerk), (axis, jerk)) \
  F(67, int32_t, Th_sendAxisG00JerkDown, "sendAxisG00JerkDown", sendAxisG00JerkDown, (int32_t axis, double jerk), (axis, jerk)) \
  F(68, int32_t, Th_sendAxisHomingParams, "sendAxisHomingParams", sendAxisHomingParams, (int32_t axis, double home, double offset, double home_final_vel, double search_vel, double latch_vel, int32_t use_index, int32_t ignore_limits, int32_t home_signal, int32_t is_shared, int32_t home_absolute_encoder, int32_t home_sequence, int32_t volatile_home, int32_t locking_indexer, int32_t high_level_trigger), (axis, home, offset, home_final_vel, search_vel, latch_vel, use_index, ignore_limits, home_signal, is_shared, home_absolute_encoder, home_sequence, volatile_home, locking_indexer, high_level_trigger)) \
  F(69, int32_t, Th_sendAxisLimitTrigger, "sendAxisLimitTrigger", sendAxisLimitTrigger, (int32_t axis, int32_t high_level_trigger), (axis, high_level_trigger)) \
  F(70, int32_t, Th_sendAxisMaxVelocity, "sendAxisMaxVelocity", sendAxisMaxVelocity, (int32_t axis, double vel), (axis, vel)) \
  F(71, int32_t, Th_sendAxisDefaultVelocity, "sendAxisDefaultVelocity", sendAxisDefaultVelocity, (int32_t axis, double vel), (axis, vel)) \
  F(72, int32_t, Th_sendAxisMaxAcc, "sendAxisMaxAcc", sendAxisMaxAcc, (int32_t axis, double acc), (axis, acc)) \
  F(73, int32_t, Th_sendAxisDefaultAcc, "sendAxisDefaultAcc", sendAxisDefaultAcc, (int32_t axis, double acc), (axis, acc)) \
  F(74, int32_t, Th_sendAxisSoftlimitEnable, "sendAxisSoftlimitEnable", sendAxisSoftlimitEnable, (int32_t axis, int32_t enable), (axis, enable)) \
  F(75, int32_t, Th_sendAxisDefaultDec, "sendAxisDefaultDec", sendAxisDefaultDec, (int32_t axis, double dec), (axis, dec)) \
  F(76, int32_t, Th_sendAxisEnableVelS, "sendAxisEnableVelS", sendAxisEnableVelS, (int32_t axis, int32_t val), (axis, val)) \
  F(77, int32_t, Th_sendAxisMaxAccTime, "sendAxisMaxAccTime", sendAxisMaxAccTime, (int32_t axis, double acc_time), (axis, acc_time)) \
  F(78, int32_t, Th_sendAxisMaxJerk1, "sendAxisMaxJerk1", sendAxisMaxJerk1, (int32_t axis, double jerk), (axis, jerk)) \
  F(79, int32_t, Th_sendAxisMaxJerk2, "sendAxisMaxJerk2", sendAxisMaxJerk2, (int32_t axis, double jerk), (axis, jerk)) \
  F(80, int32_t, Th_sendAxisMaxJerk3, "sendAxisMaxJerk3", sendAxisMaxJerk3, (int32_t axis, double jerk), (axis, jerk)) \
  F(81, int32_t, Th_sendAxisMaxJerk4, "sendAxisMaxJerk4", sendAxisMaxJerk4, (int32_t axis, double jerk), (axis, jerk)) \
  F(82, int32_t, Th_sendAxisPauseAcc, "sendAxisPauseAcc", sendAxisPauseAcc, (int32_t axis, double acc), (axis, acc)) \
  F(83, int32_t, Th_sendAxisPauseJerk, "sendAxisPauseJerk", sendAxisPauseJerk, (int32_t axis, double jerk), (axis, jerk)) \
  F(84, int32_t, Th_sendAxisJogVelocity, "sendAxisJogVelocity", sendAxisJogVelocity, (int32_t axis, double vel), (axis, vel)) \
  F(85, int32_t, Th_sendAxisJogDef, "sendAxisJogDef", sendAxisJogDef, (int32_t axis, double direction), (axis, direction)) \
  F(86, int32_t, Th_sendTrajAngleTolerance, "sendTrajAngleTolerance", sendTrajAngleTolerance, (double angle_tolerance), (angle_tolerance)) \
  F(87, int32_t, Th_sendTrajEnableVelS, "sendTrajEnableVelS", sendTrajEnableVelS, (double enable), (enable)) \
  F(88, int32_t, Th_sendLookBack, "sendLookBack", sendLookBack, (int32_t mode, double lookback_vel), (mode, lookback_vel)) \
  F(89, int32_t, Th_sendOpenBreakMode, "sendOpenBreakMode", sendOpenBreakMode, (), ()) \
  F(90, int32_t, Th_sendCloseBreakMode, "sendCloseBreakMode", sendCloseBreakMode, (), ()) \
  F(91, int32_t, Th_sendResumeBreakMode, "sendResumeBreakMode", sendResumeBreakMode, (double vel), (vel)) \
  F(92, int32_t, Th_sendTrajSmallCircleLimitEnable, "sendTrajSmallCircleLimitEnable", sendTrajSmallCircleLimitEnable, (int32_t enable), (enable)) \
  F(93, int32_t, Th_sendTrajSmallArcLimitEnable, "sendTrajSmallArcLimitEnable", sendTrajSmallArcLimitEnable, (int32_t enable), (enable)) \
  F(94, int32_t, Th_sendTrajRadiusRange1, "sendTrajRadiusRange1", sendTrajRadiusRange1, (double radius), (radius)) \
  F(95, int32_t, Th_sendTrajRadiusRange2, "sendTrajRadiusRange2", sendTrajRadiusRange2, (double radius), (radius)) \
  F(96, int32_t, Th_sendTrajRadiusRange3, "sendTrajRadiusRange3", sendTrajRadiusRange3, (double radius), (radius)) \
  F(97, int32_t, Th_sendTrajRadiusRange4, "sendTrajRadiusRange4", sendTrajRadiusRange4, (double radius), (radius)) \
  F(98, int32_t, Th_sendTrajArcRange1, "sendTrajArcRange1", sendTrajArcRange1, (double radius), (radius)) \
  F(99, int32_t, Th_sendTrajArcRange2, "sendTrajArcRange2", sendTrajArcRange2, (double radius), (radius)) \
  F(100, int32_t, Th_sendTrajArcRange3, "sendTrajArcRange3", sendTrajArcRange3, (double radius), (radius)) \
  F(101, int32_t, Th_sendTrajArcRange4, "sendTrajArcRange4", sendTrajArcRange4, (double radius), (radius)) \
  F(102, int32_t, Th_sendTrajSmallCircleVelocityLimit1, "sendTrajSmallCircleVelocityLimit1", sendTrajSmallCircleVelocityLimit1, (double vel), (vel)) \
  F(103, int32_t, Th_sendTrajSmallCircleVelocityLimit2, "sendTrajSmallCircleVelocityLimit2", sendTrajSmallCircleVelocityLimit2, (double vel), (vel)) \
  F(104, int32_t, Th_sendTrajSmallCircleVelocityLimit3, "sendTrajSmallCircleVelocityLimit3", sendTrajSmallCircleVelocityLimit3, (double vel), (vel)) \
  F(105, int32_t, Th_sendTrajSmallCircleVelocityLimit4, "sendTrajSmallCircleVelocityLimit4", sendTrajSmallCircleVelocityLimit4, (double vel), (vel)) \
  F(106, int32_t, Th_sendTrajSmallCircleAccLimit1, "sendTrajSmallCircleAccLimit1", sendTrajSmallCircleAccLimit1, (double acc), (acc)) \
  F(107, int32_t, Th_sendTrajSmallCircleAccLimit2, "sendTrajSmallCircleAccLimit2", sendTrajSmallCircleAccLimit2, (double acc), (acc)) \
  F(108, int32_t, Th_sendTrajSmallCircleAccLimit3, "sendTrajSmallCircleAccLimit3", sendTrajSmallCircleAccLimit3, (double acc), (acc)) \
  F(109, int32_t, Th_sendTrajSmallCircleAccLimit4, "sendTrajSmallCircleAccLimit4", sendTrajSmallCircleAccLimit4, (double acc), (acc)) \
  F(110, int32_t, Th_sendTrajSmallCircleJerkLimit1, "sendTrajSmallCircleJerkLimit1", sendTrajSmallCircleJerkLimit1, (double jerk), (jerk)) \
  F(111, int32_t, Th_sendTrajSmallCircleJerkLimit2, "sendTrajSmallCircleJerkLimit2", sendTrajSmallCircleJerkLimit2, (double jerk), (jerk)) \
  F(112, int32_t, Th_sendTrajSmallCircleJerkLimit3, "sendTrajSmallCircleJerkLimit3", sendTrajSmallCircleJerkLimit3, (double jerk), (jerk)) \
  F(113, int32_t, Th_sendTrajSmallCircleJerkLimit4, "sendTrajSmallCircleJerkLimit4", sendTrajSmallCircleJerkLimit4, (double jerk), (jerk)) \
  F(114, int32_t, Th_sendTrajSmallArcVelocityLimit1, "sendTrajSmallArcVelocityLimit1", sendTrajSmallArcVelocityLimit1, (double vel), (vel)) \
  F(115, int32_t, Th_sendTrajSmallArcVelocityLimit2, "sendTrajSmallArcVelocityLimit2", sendTrajSmallArcVelocityLimit2, (double vel), (vel)) \
  F(116, int32_t, Th_sendTrajSmallArcVelocityLimit3, "sendTrajSmallArcVelocityLimit3", sendTrajSmallArcVelocityLimit3, (double vel), (vel)) \
  F(117, int32_t, Th_sendTrajSmallArcVelocityLimit4, "sendTrajSmallArcVelocityLimit4", sendTrajSmallArcVelocityLimit4, (double vel), (vel)) \
  F(118, int32_t, Th_sendTrajSmallArcAccLimit1, "sendTrajSmallArcAccLimit1", sendTrajSmallArcAccLimit1, (double acc), (acc)) \
  F(119, int32_t, Th_sendTrajSmallArcAccLimit2, "sendTrajSmallArcAccLimit2", sendTrajSmallArcAccLimit2, (double acc), (acc)) \
  F(120, int32_t, Th_sendTrajSmallArcAccLimit3, "sendTrajSmallArcAccLimit3", sendTrajSmallArcAccLimit3, (double acc), (acc)) \
  F(121, int32_t, Th_sendTrajSmallArcAccLimit4, "sendTrajSmallArcAccLimit4", sendTrajSmallArcAccLimit4, (double acc), (acc)) \
  F(122, int32_t, Th_sendTrajSmallArcJerkLimit1, "sendTrajSmallArcJerkLimit1", sendTrajSmallArcJerkLimit1, (double jerk), (jerk)) \
  F(123, int32_t, Th_sendTrajSmallArcJerkLimit2, "sendTrajSmallArcJerkLimit2", sendTrajSmallArcJerkLimit2, (double jerk), (jerk)) \
  F(124, int32_t, Th_sendTrajSmallArcJerkLimit3, "sendTrajSmallArcJerkLimit3", sendTrajSmallArcJerkLimit3, (double jerk), (jerk)) \
  F(125, int32_t, Th_sendTrajSmallArcJerkLimit4, "sendTrajSmallArcJerkLimit4", sendTrajSmallArcJerkLimit4, (double jerk), (jerk)) \
  F(126, int32_t, Th_sendTrajBlendVelocityLimit, "sendTrajBlendVelocityLimit", sendTrajBlendVelocityLimit, (double velocity), (velocity)) \
  F(127, int32_t, Th_sendRegressionDistance, "sendRegressionDistance", sendRegressionDistance, (double distance), (distance)) \
  F(128, int32_t, Th_sendRegression, "sendRegression", sendRegression, (int32_t enable), (enable)) \
  F(129, int32_t, Th_sendLookbackDistance, "sendLookbackDistance", sendLookbackDistance, (double distance), (distance)) \
  F(130, int32_t, Th_sendFixedDistanceLookback, "sendFixedDistanceLookback", sendFixedDistanceLookback, (int32_t enable), (enable)) \
  F(131, int32_t, Th_sendTrajPipeModule, "sendTrajPipeModule", sendTrajPipeModule, (int32_t moduleType), (moduleType)) \
  F(132, int32_t, Th_sendTrajPipeCircleRadius, "sendTrajPipeCircleRadius", sendTrajPipeCircleRadius, (double radius), (radius)) \
  F(133, int32_t, Th_sendTrajPipeSquareLength, "sendTrajPipeSquareLength", sendTrajPipeSquareLength, (double length), (length)) \
  F(134, int32_t, Th_sendTrajPipeSquareWidth, "sendTrajPipeSquareWidth", sendTrajPipeSquareWidth, (double width), (width)) \
  F(135, int32_t, Th_sendTrajPipeSquareRadius, "sendTrajPipeSquareRadius", sendTrajPipeSquareRadius, (double radius), (radius)) \
  F(136, int32_t, Th_sendTrajPipeBlendVel, "sendTrajPipeBlendVel", sendTrajPipeBlendVel, (bool enable), (enable)) \
  F(137, int32_t, Th_sendTrajPipeRunwayLength, "sendTrajPipeRunwayLength", sendTrajPipeRunwayLength, (double length), (length)) \
  F(138, int32_t, Th_sendTrajPipeRunwayWidth, "sendTrajPipeRunwayWidth", sendTrajPipeRunwayWidth, (double width), (width)) \
  F(139, int32_t, Th_sendTrajPipeRunwayRadius, "sendTrajPipeRunwayRadius", sendTrajPipeRunwayRadius, (double radius), (radius)) \
  F(140, int32_t, Th_sendTrajPipeEllipseMajoraxis, "sendTrajPipeEllipseMajoraxis", sendTrajPipeEllipseMajoraxis, (double majoraxis), (majoraxis)) \
  F(141, int32_t, Th_sendTrajPipeEllipseMinoraxis, "sendTrajPipeEllipseMinoraxis", sendTrajPipeEllipseMinoraxis, (double minoraxis), (minoraxis)) \
  F(142, int32_t, Th_sendTrajFiltertime, "sendTrajFiltertime", sendTrajFiltertime, (double filtertime), (filtertime)) \
  F(143, int32_t, Th_sendSetTrajRotation, "Th_sendSetTrajRotation", sendSetTrajRotation, (double rotation_xy), (rotation_xy)) \
  F(145, int32_t, Th_sendTrajJogLimitEnable, "Th_sendTrajJogLimitEnable", sendTrajJogLimitEnable, (int32_t enable), (enable)) \
  F(146, int32_t, Th_sendTrajCornerVelCoefficient, "Th_sendTrajCornerVelCoefficient", sendTrajCornerVelCoefficient, (double coefficient), (coefficient)) \
  F(150, int32_t, Th_sendTrajCircleVelCoefficient, "Th_sendTrajCircleVelCoefficient", sendTrajCircleVelCoefficient, (double coefficient), (coefficient)) \
  F(151, int32_t, Th_sendTrajContourErrorValue, "Th_sendTrajContourErrorValue", sendTrajContourErrorValue, (double contour_err), (contour_err)) \
  F(152, int32_t, Th_sendTrajNurbsCurveEnable, "Th_sendTrajNurbsCurveEnable", sendTrajNurbsCurveEnable, (int32_t enable), (enable)) \
  F(153, int32_t, Th_sendemcTaskSetDriveEnable, "Th_sendemcTaskSetDriveEnable", sendemcTaskSetDriveEnable, (int32_t enable), (enable)) \
  F(154, int32_t, Th_sendemcTaskSetDriveReset, "Th_sendemcTaskSetDriveReset", sendemcTaskSetDriveReset, (), ()) \
  F(155, int32_t, Th_sendAxisGantryParams, "Th_sendTrajGantryParams", sendAxisGantryParams, (int32_t axis, int32_t enable_gantry, int32_t direction_gantry, double ferror_gantry), (axis, enable_gantry, direction_gantry, ferror_gantry)) \
  F(156, int32_t, Th_sendAxisSecondMinPositionLimit, "Th_sendAxisSecondMinPositionLimit", sendAxisSecondMinPositionLimit, (int32_t axis, double limit), (axis, limit)) \
  F(157, int32_t, Th_sendAxisSecondMaxPositionLimit, "Th_sendAxisSecondMaxPositionLimit", sendAxisSecondMaxPositionLimit, (int32_t axis, double limit), (axis, limit)) \
  F(158, int32_t, Th_sendTrajRtcpMode, "Th_sendTrajRtcpMode", sendTrajRtcpMode, (int32_t mode), (mode)) \
  F(159, int32_t, Th_sendTrajSimulationEnable, "Th_sendTrajSimulationEnable", sendTrajSimulationEnable, (int32_t enable), (enable)) \
  F(160, int32_t, Th_sendTrajCornerCurveEnable, "Th_sendTrajCornerCurveEnable", sendTrajCornerCurveEnable, (int32_t enable), (enable)) \
  F(161, int32_t, Th_sendAxisFeedfrontParam, "Th_sendAxisFeedfrontParam", sendAxisFeedfrontParam, (int32_t axis, double kpp), (axis, kpp)) \
  F(162, int32_t, Th_sendTrajFiltertype, "Th_sendTrajFiltertype", sendTrajFiltertype, (int32_t filtertype), (filtertype)) \
  F(163, int32_t, Th_sendLookForward, "Th_sendLookForward", sendLookForward, (double lookforward_vel), (lookforward_vel)) \
  F(164, int32_t, Th_sendLookForwardDistance, "Th_sendLookForwardDistance", sendLookForwardDistance, (double distance), (distance)) \
  F(165, int32_t, Th_sendLookForwardDistanceEnable, "Th_sendLookForwardDistanceEnable", sendLookForwardDistanceEnable, (int32_t enable), (enable)) \
  F(166, int32_t, Th_sendProcessFeed, "Th_sendProcessFeed", sendProcessFeed, (double process_feed), (process_feed)) \
  F(167, int32_t, Th_sendTrajCircleVelLimit1, "Th_sendTrajCircleVelLimit1", sendTrajCircleVelLimit1, (double coefficient), (coefficient)) \
  F(168, int32_t, Th_sendTrajCircleVelLimit2, "Th_sendTrajCircleVelLimit2", sendTrajCircleVelLimit2, (double coefficient), (coefficient)) \
  F(169, int32_t, Th_sendTrajCircleVelLimit3, "Th_sendTrajCircleVelLimit3", sendTrajCircleVelLimit3, (double coefficient), (coefficient)) \
  F(170, int32_t, Th_sendTrajCircleVelLimit4, "Th_sendTrajCircleVelLimit4", sendTrajCircleVelLimit4, (double coefficient), (coefficient)) \
  F(171, int32_t, Th_send5AxisBA_dx, "Th_send5AxisBA_dx", send5AxisBA_dx, (double BA_dx), (BA_dx)) \
  F(172, int32_t, Th_send5AxisBA_dy, "Th_send5AxisBA_dy", send5AxisBA_dy, (double BA_dy), (BA_dy)) \
  F(173, int32_t, Th_send5AxisBA_dz, "Th_send5AxisBA_dz", send5AxisBA_dz, (double BA_dz), (BA_dz)) \
  F(174, int32_t, Th_sendTrajReadaheadNumber, "Th_sendTrajReadaheadNumber", sendTrajReadaheadNumber, (int32_t readahead_num), (readahead_num)) \
  F(175, int32_t, Th_send5AxisBTOA_dx, "Th_send5AxisBTOA_dx", send5AxisBTOA_dx, (double BTOA_dx), (BTOA_dx)) \
  F(176, int32_t, Th_send5AxisBTOA_dy, "Th_send5AxisBTOA_dy", send5AxisBTOA_dy, (double BTOA_dy), (BTOA_dy)) \
  F(177, int32_t, Th_send5AxisBTOA_dz, "Th_send5AxisBTOA_dz", send5AxisBTOA_dz, (double BTOA_dz), (BTOA_dz)) \
  F(179, int32_t, Th_sendJogAbs, "Th_sendJogAbs", sendJogAbs, (int32_t axis, double speed, double pos), (axis, speed, pos)) \
  F(180, int32_t, Th_sendTrajAccuracy, "Th_sendTrajAccuracy", sendTrajAccuracy, (double accuracy), (accuracy)) \
  F(181, int32_t, Th_sendTrajOverrideFilter, "Th_sendTrajOverrideFilter", sendTrajOverrideFilter, (int32_t time), (time)) \
  F(182, int32_t, Th_sendAxisDelayCal, "Th_sendAxisDelayCal", sendAxisDelayCal, (int32_t axis), (axis)) \
  F(183, int32_t, Th_sendHomePos, "Th_sendHomePos", sendHomePos, (int32_t axis, double pos), (axis, pos)) \
  F(187, int32_t, Th_sendHomeBackoffDistance, "Th_sendHomeBackoffDistance", sendHomeBackoffDistance, (int32_t axis, double distance), (axis, distance))
// clang-format on

#endif
