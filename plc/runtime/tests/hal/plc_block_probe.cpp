// Test component: one instance each of the power, write-parameter, absolute-move, stop and
// axis-status block types in HAL memory, scanned by plc-block-probe.scan in the PLC's thread. Pins
// carry the blocks' inputs and outputs; every block works on the axis slot of plc-block-probe.axis.
#include "rtapi.h"
#include "rtapi_app.h"
#include "hal.h"

#include "plc/interface/NCInterface.h"
#include "plc/interface/iec_motion_blocks.h"

namespace {

// HAL stores the address of a pin's value in these pointers and changes it when the pin is linked
// to a signal. The struct must therefore lie in hal_malloc() memory, and scan() goes through the
// pointers anew in every period instead of keeping a copy of an address.
struct ProbePins {
  hal_s32_t* axis;
  hal_bit_t *power_enable, *power_positive, *power_negative, *power_status, *power_error;
  hal_u32_t* power_errorid;
  hal_bit_t *wp_execute, *wp_done, *wp_busy, *wp_error;
  hal_s32_t* wp_number;
  hal_float_t* wp_value;
  hal_u32_t* wp_errorid;
  hal_bit_t *move_execute, *move_done, *move_busy, *move_active, *move_aborted, *move_error;
  hal_float_t *move_position, *move_velocity, *move_acceleration, *move_deceleration, *move_jerk;
  hal_u32_t* move_errorid;
  hal_bit_t *stop_execute, *stop_done, *stop_busy, *stop_error;
  hal_float_t *stop_deceleration, *stop_jerk;
  hal_u32_t* stop_errorid;
  hal_float_t *set_pos, *act_pos;
  hal_s32_t* axis_state;
  hal_u32_t* scans;
};

// Pins and block instances share one allocation, whose address is the argument of scan(). The
// instances keep their state from one scan to the next, such as the last execute level by which a
// block finds an edge.
struct Probe {
  ProbePins pins;
  MC_POWER power;
  MC_WRITEPARAMETER write;
  MC_MOVEABSOLUTE move;
  MC_STOP stop;
  MC_AXISSTATUS status;
};

// Both are set in rtapi_app_main() before make_pins() runs, since PROBE_PIN reads them directly.
int comp_id = -1;
Probe* probe = nullptr;

// For the first four blocks a scan copies the input pins into the instance, runs the body and
// copies the results out. The move runs before the stop, so a stop that starts in this scan can
// show on move.aborted in the next scan at the earliest.
void scan(void* arg, long) {
  Probe& b = *static_cast<Probe*>(arg);
  ProbePins& p = b.pins;
  const int32_t axis = *p.axis;
  // The slot is read once per scan and given to all five blocks, so they cannot work on different
  // axes within one scan, and a new pin value counts from the next scan.
  b.power.AXIS.value.NCADDR = b.write.AXIS.value.NCADDR = b.move.AXIS.value.NCADDR = axis;
  b.stop.AXIS.value.NCADDR = b.status.AXIS.value.NCADDR = axis;

  b.power.ENABLE.value = *p.power_enable;
  b.power.ENABLEPOSITION.value = *p.power_positive;
  b.power.ENABLENEGATIVE.value = *p.power_negative;
  MC_POWER_body__(&b.power);
  *p.power_status = b.power.STATUS.value;
  *p.power_error = b.power.ERROR.value;
  *p.power_errorid = b.power.ERRORID.value;

  b.write.EXECUTE.value = *p.wp_execute;
  // The pin has 32 bits and an IEC INT has 16, so only parameter numbers up to 32767 arrive
  // unchanged.
  b.write.PARAMETERNUMBER.value = static_cast<INT>(*p.wp_number);
  b.write.VALUE.value = *p.wp_value;
  MC_WRITEPARAMETER_body__(&b.write);
  *p.wp_done = b.write.DONE.value;
  *p.wp_busy = b.write.BUSY.value;
  *p.wp_error = b.write.ERROR.value;
  *p.wp_errorid = b.write.ERRORID.value;

  b.move.EXECUTE.value = *p.move_execute;
  b.move.POSITION.value = *p.move_position;
  b.move.VELOCITY.value = *p.move_velocity;
  b.move.ACCELERATION.value = *p.move_acceleration;
  b.move.DECELERATION.value = *p.move_deceleration;
  b.move.JERK.value = *p.move_jerk;
  MC_MOVEABSOLUTE_body__(&b.move);
  *p.move_done = b.move.DONE.value;
  *p.move_busy = b.move.BUSY.value;
  *p.move_active = b.move.ACTIVE.value;
  *p.move_aborted = b.move.COMMANDABORTED.value;
  *p.move_error = b.move.ERROR.value;
  *p.move_errorid = b.move.ERRORID.value;

  b.stop.EXECUTE.value = *p.stop_execute;
  b.stop.DECELERATION.value = *p.stop_deceleration;
  b.stop.JERK.value = *p.stop_jerk;
  MC_STOP_body__(&b.stop);
  *p.stop_done = b.stop.DONE.value;
  *p.stop_busy = b.stop.BUSY.value;
  *p.stop_error = b.stop.ERROR.value;
  *p.stop_errorid = b.stop.ERRORID.value;

  // The status block has no input but the axis. The scan counter rises after its outputs are
  // stored, so whoever sees a new count can expect the pins to hold that scan's results.
  MC_AXISSTATUS_body__(&b.status);
  *p.set_pos = b.status.OUTAXIS.value.NCTOPLC.SETPOS;
  *p.act_pos = b.status.OUTAXIS.value.NCTOPLC.ACTPOS;
  *p.axis_state = b.status.OUTAXIS.value.NCTOPLC.AXISSTATE;
  *p.scans += 1;
}

// The kind picks the HAL call and the name is joined to the prefix at compile time. PROBE_PIN(s32,
// HAL_IN, axis, "axis") becomes hal_pin_s32_new("plc-block-probe.axis", HAL_IN, &probe->pins.axis,
// comp_id) == 0.
#define PROBE_PIN(kind, dir, field, name) \
  (hal_pin_##kind##_new("plc-block-probe." name, dir, &probe->pins.field, comp_id) == 0)

// The && chain stops at the first pin that fails. Pins made before it stay until the caller ends
// the component with hal_exit().
bool make_pins() {
  return PROBE_PIN(s32, HAL_IN, axis, "axis") && PROBE_PIN(bit, HAL_IN, power_enable, "power.enable") &&
         PROBE_PIN(bit, HAL_IN, power_positive, "power.enable-positive") &&
         PROBE_PIN(bit, HAL_IN, power_negative, "power.enable-negative") &&
         PROBE_PIN(bit, HAL_OUT, power_status, "power.status") &&
         PROBE_PIN(bit, HAL_OUT, power_error, "power.error") &&
         PROBE_PIN(u32, HAL_OUT, power_errorid, "power.errorid") &&
         PROBE_PIN(bit, HAL_IN, wp_execute, "write.execute") && PROBE_PIN(s32, HAL_IN, wp_number, "write.number") &&
         PROBE_PIN(float, HAL_IN, wp_value, "write.value") && PROBE_PIN(bit, HAL_OUT, wp_done, "write.done") &&
         PROBE_PIN(bit, HAL_OUT, wp_busy, "write.busy") && PROBE_PIN(bit, HAL_OUT, wp_error, "write.error") &&
         PROBE_PIN(u32, HAL_OUT, wp_errorid, "write.errorid") &&
         PROBE_PIN(bit, HAL_IN, move_execute, "move.execute") &&
         PROBE_PIN(float, HAL_IN, move_position, "move.position") &&
         PROBE_PIN(float, HAL_IN, move_velocity, "move.velocity") &&
         PROBE_PIN(float, HAL_IN, move_acceleration, "move.acceleration") &&
         PROBE_PIN(float, HAL_IN, move_deceleration, "move.deceleration") &&
         PROBE_PIN(float, HAL_IN, move_jerk, "move.jerk") && PROBE_PIN(bit, HAL_OUT, move_done, "move.done") &&
         PROBE_PIN(bit, HAL_OUT, move_busy, "move.busy") && PROBE_PIN(bit, HAL_OUT, move_active, "move.active") &&
         PROBE_PIN(bit, HAL_OUT, move_aborted, "move.aborted") &&
         PROBE_PIN(bit, HAL_OUT, move_error, "move.error") &&
         PROBE_PIN(u32, HAL_OUT, move_errorid, "move.errorid") &&
         PROBE_PIN(bit, HAL_IN, stop_execute, "stop.execute") &&
         PROBE_PIN(float, HAL_IN, stop_deceleration, "stop.deceleration") &&
         PROBE_PIN(float, HAL_IN, stop_jerk, "stop.jerk") && PROBE_PIN(bit, HAL_OUT, stop_done, "stop.done") &&
         PROBE_PIN(bit, HAL_OUT, stop_busy, "stop.busy") && PROBE_PIN(bit, HAL_OUT, stop_error, "stop.error") &&
         PROBE_PIN(u32, HAL_OUT, stop_errorid, "stop.errorid") &&
         PROBE_PIN(float, HAL_OUT, set_pos, "status.set-pos") &&
         PROBE_PIN(float, HAL_OUT, act_pos, "status.act-pos") &&
         PROBE_PIN(s32, HAL_OUT, axis_state, "status.axis-state") && PROBE_PIN(u32, HAL_OUT, scans, "scans");
}

}  // namespace

// The steps build on each other: component, memory, shared segments, block start values, pins,
// function, ready. A failure undoes what was set up before it and returns -1, which makes the load
// fail.
extern "C" int rtapi_app_main(void) {
  comp_id = hal_init("plc_block_probe");
  if (comp_id < 0) return -1;
  probe = static_cast<Probe*>(hal_malloc(sizeof(Probe)));
  // The || keeps initShardMemory() from running when there is no room for the Probe.
  if (probe == nullptr || initShardMemory() != 0) {
    hal_exit(comp_id);
    return -1;
  }
  // The instances get their start values before scan() is exported, so no thread can run a body on
  // uninitialised memory. The second argument is the retain flag, here FALSE.
  MC_POWER_init__(&probe->power, 0);
  MC_WRITEPARAMETER_init__(&probe->write, 0);
  MC_MOVEABSOLUTE_init__(&probe->move, 0);
  MC_STOP_init__(&probe->stop, 0);
  MC_AXISSTATUS_init__(&probe->status, 0);
  // scan() is exported only when every pin exists, because it dereferences them all without a
  // check. The 1 declares floating-point use and the 0 that the function is not reentrant. From
  // here on a failure must release the shared memory as well.
  if (!make_pins() || hal_export_funct("plc-block-probe.scan", scan, probe, 1, 0, comp_id) != 0) {
    destroyShardMemory();
    hal_exit(comp_id);
    return -1;
  }
  // HAL takes no new pins or functions from a component after hal_ready(), so this call stays
  // last.
  hal_ready(comp_id);
  return 0;
}

// The shared memory goes first and the component second, as in the last failure path of
// rtapi_app_main(). hal_exit() also removes the pins and the exported function.
extern "C" void rtapi_app_exit(void) {
  destroyShardMemory();
  hal_exit(comp_id);
}
