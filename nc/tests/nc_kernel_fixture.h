// A kernel driven cycle by cycle without HAL: zeroed records as the module start leaves
// them, and every pin pointed at plain memory of the fixture.
#pragma once

#include <cstdlib>
#include <cstring>

#include "nc/NC_Kernel.h"

// Backing memory for one axis's pins, as plain values: a test writes the feedback fields before a
// cycle and reads the command fields after it. A new field also needs its line in Point, otherwise
// the pin keeps the null address left by the memset.
struct AxisPinValues {
  bool driveDone, followInplace;
  uint32_t driveControl, driveStatus, driveErrorCode, axisError, axisState, axisMode, heightCap;
  int32_t torqueCmd, torqueFb;
  double motorPosFb, motorVelFb, motorPosCmd, motorVelCmd;
  double jointPosFb, jointVelFb, jointPosCmd, jointVelCmd, jointAccCmd, jointJerkCmd;
  double jointTargetPos, jointFollowError, jointHeightFb, test1, test2, test3, test4;
};

struct ChanPinValues {
  uint32_t mode, state, error;
  double vel, pos, t1, t2, t3, t4;
};

class KernelFixture {
 public:
  // The default period of 1000000 ns makes one cycle 1 ms, so cycle(1000) stands for one second of
  // motion.
  explicit KernelFixture(int n, int m = 0, long period_nsec = 1000000) {
    hal_ = static_cast<NC_hal_data_t *>(std::calloc(1, sizeof(NC_hal_data_t)));
    aux_ = static_cast<NC_aux_data_t *>(std::calloc(1, sizeof(NC_aux_data_t)));
    std::memset(&pin_, 0, sizeof(pin_));
    std::memset(axis_, 0, sizeof(axis_));
    std::memset(chan_, 0, sizeof(chan_));
    // The clamped counts serve the pin loops, the private records and the kernel start alike, so
    // all three agree on how many axes and channels exist.
    n = NC_ClampAxisNum(n);
    m = NC_ClampChannelNum(m);
    pin_.bNCVersion = &version_;
    pin_.fShmemSize = &shmem_size_;
    pin_.fAuxSize = &aux_size_;
    for (int a = 0; a < n; ++a) Point(pin_.Pin[a], axis_[a]);
    for (int c = 0; c < m; ++c) Point(pin_.Chan[c], chan_[c]);
    // NC_Kernel_Start receives just the counts and the period, so the records must be reachable
    // through g_NC before it is called.
    g_NC.hal = hal_;
    g_NC.aux = aux_;
    g_NC.pin = &pin_;
    pri_ = NC_Private_Create(n, m);
    g_NC.pri = pri_;
    NC_Kernel_Start(n, m, period_nsec);
  }
  // The kernel has one context: the newest fixture owns it.
  ~KernelFixture() {
    NC_Private_Destroy(pri_);
    // If a second fixture was built while this one lived, g_NC already holds the second one's
    // records and has to stay as it is.
    if (g_NC.pri == pri_) g_NC = NC_Kernel_t{nullptr, nullptr, nullptr, nullptr, 0.001, 1000000, 0};
    std::free(hal_);
    std::free(aux_);
  }
  // The pins hold addresses inside this object and the destructor frees its records, so a copy
  // would share pins with the original and free the same memory twice.
  KernelFixture(const KernelFixture &) = delete;
  KernelFixture &operator=(const KernelFixture &) = delete;

  // Feedback pins keep their last written values from cycle to cycle; a derived fixture has to
  // move them itself, as MoveFixture::step does.
  void cycle(int k = 1) {
    for (int i = 0; i < k; ++i) NC_ControllerHandler(nullptr, 0);
  }

  // CiA 402 status words of a drive.
  static constexpr uint32_t kOperationEnabled = 0x27, kSwitchedOn = 0x23, kReadyToSwitchOn = 0x21,
                            kSwitchOnDisabled = 0x40, kFault = 0x08;

  // The drive of axis a is in operation and both directions are enabled: the power module
  // powers the axis in the next cycle.
  void power(int a) {
    ManagePower_ctrl &pw = hal_->Axis[a].Special[SpecialCmd_Power].Power;
    pw.Enable = pw.EnablePositive = pw.EnableNegative = 1;
    // 0x27 differs from kSwitchedOn (0x23) in bit 2, operation enabled. The word stays until a
    // test overwrites it, for instance with kFault.
    axis_[a].driveStatus = kOperationEnabled;
  }

  NC_hal_data_t &hal() { return *hal_; }
  NC_aux_data_t &aux() { return *aux_; }
  // Goes through the kernel's current context, whereas hal() and aux() return this fixture's own
  // memory.
  NC_private_axis_t &priv(int a) { return NC_Priv(a); }
  MC_Axis_para &para(int a) { return hal_->Para.AxisPara[a]; }
  MC_NcToPlc &status(int a) { return hal_->Axis[a].NcToPlc; }
  AxisPinValues &pins(int a) { return axis_[a]; }
  ChanPinValues &chan_pins(int c) { return chan_[c]; }
  double shmem_size() const { return shmem_size_; }
  double aux_size() const { return aux_size_; }

 private:
  static void Point(NC_Pin_axis_t &p, AxisPinValues &v) {
    // The cast changes just the pointer type, so nc_pin_bit must match bool in size and
    // representation.
    p.boDriveDone = reinterpret_cast<nc_pin_bit *>(&v.driveDone);
    p.boFollowInplace = reinterpret_cast<nc_pin_bit *>(&v.followInplace);
    p.uDriveControl = &v.driveControl;
    p.uDriveStatus = &v.driveStatus;
    p.uDriveErrorCode = &v.driveErrorCode;
    p.uAxisErrorID = &v.axisError;
    p.uAxisState = &v.axisState;
    p.uAxisMode = &v.axisMode;
    p.uHeightCapFb = &v.heightCap;
    p.sMotorTorqueCmd = &v.torqueCmd;
    p.sMotorTorqueFb = &v.torqueFb;
    p.fMotorPosFb = &v.motorPosFb;
    p.fMotorVelFb = &v.motorVelFb;
    p.fMotorPosCmd = &v.motorPosCmd;
    p.fMotorVelCmd = &v.motorVelCmd;
    p.fJointPosFb = &v.jointPosFb;
    p.fJointVelFb = &v.jointVelFb;
    p.fJointPosCmd = &v.jointPosCmd;
    p.fJointVelCmd = &v.jointVelCmd;
    p.fJointAccCmd = &v.jointAccCmd;
    p.fJointJerkCmd = &v.jointJerkCmd;
    p.fJointTargetPos = &v.jointTargetPos;
    p.fJointFollowError = &v.jointFollowError;
    p.fJointHeightFb = &v.jointHeightFb;
    p.ftest1 = &v.test1;
    p.ftest2 = &v.test2;
    p.ftest3 = &v.test3;
    p.ftest4 = &v.test4;
  }
  static void Point(NC_Pin_chan_t &p, ChanPinValues &v) {
    p.uChanMode = &v.mode;
    p.uChanState = &v.state;
    p.uChanError = &v.error;
    p.fChanVelCmd = &v.vel;
    p.fChanPosCmd = &v.pos;
    p.ftest1 = &v.t1;
    p.ftest2 = &v.t2;
    p.ftest3 = &v.t3;
    p.ftest4 = &v.t4;
  }

  // Owned here: hal_ and aux_ come from calloc and go back through free, pri_ goes back through
  // NC_Private_Destroy.
  NC_hal_data_t *hal_;
  NC_aux_data_t *aux_;
  NC_Private_data_t *pri_;
  NC_Pin_control_t pin_;
  bool version_ = false;
  double shmem_size_ = 0, aux_size_ = 0;
  AxisPinValues axis_[NC_AXIS_SLOT_NUM];
  ChanPinValues chan_[NC_CHANNEL_SLOT_NUM];
};
