/*
 * Guards PLC commands before they are posted and routes numbered parameter writes to the writers
 * that post them. The state checks only read the task, interpreter and drive state in the shared
 * ambrelplcCncData record and answer with a refusal code or 0. Both parameter dispatchers run the
 * interpreter check first, then pick a writer by number, through a switch for integers and mainly
 * through two function-pointer tables for reals, and reduce its answer to a negative code or 0.
 * State is read afresh at each call, so a 0 holds only for that moment.
 */
#include "plc/interface/orvex_cmd_ring.h"

#include "plc/interface/orvex_post.h"

namespace {

// The C++ remainder takes the sign of the dividend, so a negative index needs the correction: with
// 100 entries, -1 leaves -1 and becomes 99, while 205 gives 5.
int modRing(int i) {
  const int m = i % ORVEX_CMD_RING_ENTRIES;
  return m < 0 ? m + ORVEX_CMD_RING_ENTRIES : m;
}

// A writer's refusal passes on; a posted command answers 0.
int passOn(int result) { return result < 0 ? result : 0; }

}  // namespace

// Both indices are reduced here, so either may be passed unreduced. With write_number 99 the
// caller passes 100, which folds to 0 and reports full when readNum is 0. Equal read_number and
// write_number are not full: 5 and 5 compare as 5 and 6.
int orvexCheckQueneIsFull(int readNum, int writeNum) {
  return modRing(writeNum) == modRing(readNum) ? ORVEX_ERROR_QUENE_IS_FULL : 0;
}

int checkOrvexWriteParameter() {
  const ambrelplc_cnc_data_t* const d = ambrelplcCncData;
  if (d == nullptr) return ORVEX_ERROR_QUENE_IS_FULL;
  switch (d->cncState.taskState.interpState) {
    case ORVEX_TASK_INTERP_READING:
      return ORVEX_ERROR_IS_RUNNING;
    case ORVEX_TASK_INTERP_PAUSED:
      return ORVEX_ERROR_IS_PAUSE;
    // Idle, like any state other than reading or paused, lets parameter writes through.
    default:
      return 0;
  }
}

int checkCncAxisModeState(ORVEX_TASK_MODE_ENUM mode, int cmdType, int axis) {
  const ambrelplc_cnc_data_t* const d = ambrelplcCncData;
  if (d == nullptr) return ORVEX_ERROR_QUENE_IS_FULL;
  // Must stay ahead of the next test, which uses axis as an index into axisState. A nonexistent
  // axis and a disabled drive share one code, so the caller cannot tell them apart by the result.
  if (!orvex_post::axisExists(axis)) return ORVEX_ERROR_AXIS_NOT_POWER;  // no such axis to command
  // Only manual mode looks at the drive; in auto or MDI an existing axis passes even with its
  // drive disabled.
  if (mode == ORVEX_TASK_MODE_MANUAL && d->cncState.motionState.axisState[axis].drive_enable_status == 0)
    return ORVEX_ERROR_AXIS_NOT_POWER;
  return 0;
}

// Sorts the command into one of three groups, then decides by mode, task state and finally
// interpreter state. The first refusal that applies is the one reported, so the order of the tests
// determines which code the caller sees.
int checkCncRunState(ORVEX_TASK_MODE_ENUM mode, int cmdType) {
  const ambrelplc_cnc_data_t* const d = ambrelplcCncData;
  if (d == nullptr) return ORVEX_ERROR_QUENE_IS_FULL;
  const ambrelplc_task_state& task = d->cncState.taskState;
  const bool on = task.state == ORVEX_TASK_STATE_ON;

  const bool openBreak = cmdType == orvex_cmd::EMC_OPEN_BREAK_MODE;
  const bool runOrPause = cmdType == orvex_cmd::EMC_TASK_PLAN_RUN || cmdType == orvex_cmd::EMC_TASK_PLAN_PAUSE;
  const bool lookBack = cmdType == orvex_cmd::EMC_TASK_LOOK_BACK;
  // Any other command code passes in every mode, but only once the record is known to be attached.
  if (!openBreak && !runOrPause && !lookBack) return 0;

  switch (mode) {
    case ORVEX_TASK_MODE_MANUAL:
      // Tested before the command kind: a run in manual mode answers -1 while the task is not ON,
      // and -4 once it is ON. Open-break and look-back then pass whatever the interpreter is
      // doing.
      if (!on) return ORVEX_ERROR_AXIS_NOT_POWER;
      return runOrPause ? ORVEX_ERROR_MANUAL_NOT_START_PAUSE : 0;
    case ORVEX_TASK_MODE_AUTO:
    case ORVEX_TASK_MODE_MDI:
      // With the task not ON, only run and pause are refused. Open-break and look-back return 0
      // here, before the interpreter state is consulted.
      if (!on) return runOrPause ? ORVEX_ERROR_AXIS_NOT_POWER : 0;
      if (task.interpState == ORVEX_TASK_INTERP_IDLE) {
        if (openBreak) return ORVEX_ERROR_OPEN_BREAK_IS_IDLE;
        if (lookBack) return ORVEX_ERROR_LOOKBACK_IS_IDLE;
      } else if (task.interpState == ORVEX_TASK_INTERP_READING) {
        if (openBreak) return ORVEX_ERROR_OPEN_BREAK_IS_RUNNING;
        if (lookBack) return ORVEX_ERROR_LOOKBACK_IS_RUNNING;
      }
      // Reached by run and pause in every interpreter state, and by open-break and look-back when
      // the interpreter is neither idle nor reading, for example paused.
      return 0;
    default:
      return 0;
  }
}

int orvexWriteIntParameter(int paramNum, orvex_Axis_Ref* AxisRef, int value) {
  if (const int r = checkOrvexWriteParameter(); r != 0) return r;
  // The reference is read only for the axis numbers.
  const auto axis = [AxisRef] { return AxisRef->orvexAddr; };
  // The case numbers are the interface PLC code calls by, so renumbering one redirects existing
  // callers to another parameter without any error.
  switch (paramNum) {
    case 1: return passOn(orvexAxisSetBacklashCycles(axis(), value));
    // The one number in 1..17 whose writer takes no axis, so AxisRef is not dereferenced for it.
    case 2: return passOn(orvexAxisSetenable_vel_s(value));
    case 3: return passOn(orvexAxisSetHomingParamsUseIndex(axis(), value));
    case 4: return passOn(orvexAxisSetHomingParamsIgnoreLimit(axis(), value));
    case 5: return passOn(orvexAxisSetHomingParamsHomeSignal(axis(), value));
    case 6: return passOn(orvexAxisSetHomingParamsIsShared(axis(), value));
    case 7: return passOn(orvexAxisSetHomingParamsAbsEncoder(axis(), value));
    case 8: return passOn(orvexAxisSetHomingParamsHomeSequence(axis(), value));
    case 9: return passOn(orvexAxisSetHomingParamsVolatileHome(axis(), value));
    case 10: return passOn(orvexAxisSetHomingParamsLockIndexer(axis(), value));
    case 11: return passOn(orvexAxisSetHomingParamsHighTrigger(axis(), value));
    case 12: return passOn(orvexAxisSetSoftlimitEnable(axis(), value));
    case 13: return passOn(orvexAxisJogDef(axis(), value));
    case 15: return passOn(orvexAxisSetLimitTrigger(axis(), value));
    case 16: return passOn(orvexAxisSetGantryParamsEnable(axis(), value));
    case 17: return passOn(orvexAxisSetGantryParamsDirection(axis(), value));
    // From here on the writers take the value alone, and AxisRef may be null.
    case 318: return passOn(orvexTrajSetenable_traj_vel_s(value));
    case 319: return passOn(orvexTrajSetSmallCircleLimitEnable(value));
    case 320: return passOn(orvexTrajSetSmallArcLimitEnable(value));
    case 321: return passOn(orvexTrajSetPipeModule(value));
    case 322: return passOn(orvexTrajSetJogLimitEnable(value));
    case 324: return passOn(orvexTrajSetNurbsCurveEnable(value));
    default: return 0;  // 14, 323 and every other number have no writer
  }
}

namespace {

// Axis writers of the real-valued parameters 1..31; null where a number has no writer.
using AxisRealWriter = int (*)(int, double);
// Indexed directly by parameter number, so slot 0 is only a placeholder. Position alone links a
// number to its writer: adding or dropping a row shifts every later parameter, and a number
// without a writer must keep its nullptr. The number comments are not checked by the compiler.
constexpr AxisRealWriter kAxisRealParameter[32] = {
    nullptr,
    orvexAxisSetBacklash,                // 1
    orvexAxisSetMinPositionLimit,        // 2
    orvexAxisSetMaxPositionLimit,        // 3
    orvexAxisSetMaxAccTime,              // 4
    nullptr,                             // 5
    orvexAxisSetFerror,                  // 6
    orvexAxisSetMinFerror,               // 7
    orvexAxisSetHomingParamsHomeCoord,   // 8
    orvexAxisSetHomingParamsOffset,      // 9
    orvexAxisSetHomingParamsFinalVel,    // 10
    orvexAxisSetHomingParamsSearchVel,   // 11
    orvexAxisSetHomingParamsLatchVel,    // 12
    orvexAxisSetG00Velocity,             // 13
    orvexAxisSetMaxVelocity,             // 14
    orvexAxisSetG00Acceleration,         // 15
    orvexAxisSetMaxAcceleration,         // 16
    orvexAxisSetDeceleration,            // 17
    orvexAxisSetJogAcceleration,         // 18
    orvexAxisSetJogVelocity,             // 19
    orvexAxisSetG00JerkUp,               // 20
    orvexAxisSetG00JerkDown,             // 21
    orvexAxisSetMaxJerk1,                // 22
    orvexAxisSetMaxJerk2,                // 23
    orvexAxisSetMaxJerk3,                // 24
    orvexAxisSetMaxJerk4,                // 25
    orvexAxisSetPauseAcceleration,       // 26
    orvexAxisSetPauseJerk,               // 27
    nullptr,                             // 28
    orvexAxisSetSecondMinPositionLimit,  // 29
    orvexAxisSetSecondMaxPositionLimit,  // 30
    orvexAxisSetGantryParamsFerror,      // 31
};

// Trajectory writers of the real-valued parameters 433..487; null where a number has no writer.
using RealWriter = int (*)(double);
// Subtracted from the parameter number to get the table index, so it must match the number of the
// first row.
constexpr int kFirstTrajParameter = 433;
// Holds 487 - 433 + 1 = 55 slots. Too many rows fail to compile, but too few leave null slots at
// the end, whose parameters would then be accepted without posting anything.
constexpr RealWriter kTrajRealParameter[487 - kFirstTrajParameter + 1] = {
    orvexTrajSetVelocityMaxvel,        // 433
    orvexTrajSetAcceleration,          // 434
    orvexTrajSetAcceleration,          // 435
    orvexTrajSetMaxVelocity,           // 436
    nullptr,                           // 437
    nullptr,                           // 438
    orvexTrajSetAngleTolerance,        // 439
    nullptr,                           // 440
    nullptr,                           // 441
    orvexTrajSetFiltertime,            // 442
    orvexTrajSetRadiusRange1,          // 443
    orvexTrajSetRadiusRange2,          // 444
    orvexTrajSetRadiusRange2,          // 445
    orvexTrajSetRadiusRange3,          // 446
    orvexTrajSetArcRange1,             // 447
    orvexTrajSetArcRange2,             // 448
    orvexTrajSetArcRange3,             // 449
    orvexTrajSetArcRange4,             // 450
    orvexTrajSetSmallCircleVelLimit1,  // 451
    orvexTrajSetSmallCircleVelLimit2,  // 452
    orvexTrajSetSmallCircleVelLimit3,  // 453
    orvexTrajSetSmallCircleVelLimit4,  // 454
    orvexTrajSetSmallCircleAccLimit1,  // 455
    orvexTrajSetSmallCircleAccLimit2,  // 456
    orvexTrajSetSmallCircleAccLimit3,  // 457
    orvexTrajSetSmallCircleAccLimit4,  // 458
    orvexTrajSetSmallCircleJerkLimit1,  // 459
    orvexTrajSetSmallCircleJerkLimit2,  // 460
    orvexTrajSetSmallCircleJerkLimit3,  // 461
    orvexTrajSetSmallCircleJerkLimit4,  // 462
    orvexTrajSetSmallArcVelLimit1,     // 463
    orvexTrajSetSmallArcVelLimit2,     // 464
    orvexTrajSetSmallArcVelLimit3,     // 465
    orvexTrajSetSmallArcVelLimit4,     // 466
    orvexTrajSetSmallArcAccLimit1,     // 467
    orvexTrajSetSmallArcAccLimit2,     // 468
    orvexTrajSetSmallArcAccLimit3,     // 469
    orvexTrajSetSmallArcAccLimit4,     // 470
    orvexTrajSetSmallArcJerkLimit1,    // 471
    orvexTrajSetSmallArcJerkLimit2,    // 472
    orvexTrajSetSmallArcJerkLimit3,    // 473
    orvexTrajSetSmallArcJerkLimit4,    // 474
    orvexTrajSetBlendVelocityLimit,    // 475
    orvexTrajSetPipeCircleRadius,      // 476
    orvexTrajSetPipeSquareLength,      // 477
    orvexTrajSetPipeSquareWidth,       // 478
    orvexTrajSetPipeSquareRadius,      // 479
    orvexTrajSetPipeEllipseMajoraxis,  // 480
    orvexTrajSetPipeEllipseMinoraxis,  // 481
    orvexTrajSetCoenerVelCoefficient,  // 482
    orvexTrajSetCircleVelCoef,         // 483
    orvexTrajSetContourErrorValue,     // 484
    orvexTrajSetPipeRunwayLength,      // 485
    orvexTrajSetPipeRunwayWidth,       // 486
    orvexTrajSetPipeRunwayRadius,      // 487
};

}  // namespace

// Routes by range: 1..31 through the axis table, 32 to a single writer, 433..487 through the
// trajectory table.
int orvexWriteDoubleParameter(int paramNum, orvex_Axis_Ref* AxisRef, double value) {
  if (const int r = checkOrvexWriteParameter(); r != 0) return r;
  // These bounds keep the index inside the 32-slot table and must change together with its size.
  if (paramNum >= 1 && paramNum <= 31) {  // the reference is read only for these
    const AxisRealWriter w = kAxisRealParameter[paramNum];
    // The null test comes before AxisRef is read, so numbers 5 and 28 return 0 without touching
    // the reference.
    return w == nullptr ? 0 : passOn(w(AxisRef->orvexAddr, value));
  }
  // Takes no axis, so it is handled apart from the axis table although its number follows
  // directly.
  if (paramNum == 32) return passOn(orvexTrajSetVelocityVel(value));
  if (paramNum >= kFirstTrajParameter && paramNum <= 487) {
    // For example, 442 gives index 9, which is orvexTrajSetFiltertime.
    const RealWriter w = kTrajRealParameter[paramNum - kFirstTrajParameter];
    return w == nullptr ? 0 : passOn(w(value));
  }
  return 0;  // 33..432 and every number outside 1..487
}
