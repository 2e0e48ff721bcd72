// Torque control of an axis: ramps the torque set-point to the commanded torque, limits
// the velocity it produces, and ramps back to zero on a stop.
#pragma once

struct NC_Torque_t {
  int iSwitchFlag;     // 0 idle, 10 ramp to target, 20 velocity-limited torque, 30 ramp to zero
  int dir;             // +1 or -1, direction of the command
  int motor_dir;       // +1 when MotorPolarity is set, else -1
  double ramp;         // torque change per second
  double target;       // commanded torque
  double v_target;     // target velocity of the velocity-limited law
  double maxTorque;    // AxisTorqueMax
  double torqueKp;     // TorqueKp
  bool isDone;         // the set-point has reached the target
  bool isStop;         // a ramp to zero has finished
  bool active;         // torque control is running
  double setTorque;    // set-point of this cycle
  double setTorque_1;  // set-point of the previous cycle
};

// Starts torque control with the record as the buffered intake filled it.
void NC_Torque_Init(NC_Torque_t *torque);
// One cycle with the actual velocity of the axis.
void NC_Torque_Cycle(int axis, NC_Torque_t *torque, double actVel);
void NC_Torque_Stop(int axis, NC_Torque_t *torque);
void NC_Torque_Reset(int axis, NC_Torque_t *torque);
