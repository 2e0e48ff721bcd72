// Servo drive enabling and monitoring.
//
// FB_SERVOCONTROL turns the operator's all-axes power switch G_BALLAXISPOWER into the machine's drive
// enable BDRIVEENABLE, hands its edges to the power requests of every axis family, and takes the X,
// Y and Y1 drives (no NC axes: only their CiA 402 process-data words) through the enabling sequence
// of FB_SERVOENABLECONTROL. FB_AXISENABLEJUDGE checks every 400 ms of requested power that each drive
// is enabled and writes the power alarms; FB_SERVOMONITOR publishes the drives' error codes,
// velocities and torques. FB_AUXILIARYLISTEN runs SERVOMONITOR, SERVOCONTROL and AXISENABLEJUDGE in
// that order on every main scan.
#pragma once

#include <cstddef>

#include "plc/interface/iec_std_blocks.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_types.h"

#pragma pack(push, 4)

// One drive's CiA 402 enabling: control word 6, 7, 15, 31 as the status bits 0, 1, 2 arrive.
struct FB_SERVOENABLECONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t BDRIVERESET;        // fault-reset request
  __IEC_BOOL_t BENABLE;            // enable request, acted on at its rising edge
  __IEC_UDINT_t NSTATUSWORD;       // status word of the drive
  __IEC_UDINT_t NCONTROLWORD;      // control word for the drive
  __IEC_BOOL_t BAXISENABLESTATUS;  // status bits 0, 1 and 2 all set
  __IEC_BOOL_t BDRIVEERROR;        // status bit 3
  __IEC_INT_t NENABLESTATES;       // 0 never enabled, 6 start, 10 stepping, 90 enabled, 95 fault seen,
                                   // 99 enabling timed out, 199 faulted after enabling
  __IEC_INT_t NRESETSTATES;        // 0 idle, 10 check, 15 reset pulse
  TON TONTIMEOUT;                  // enabling time-out (6,000 ms) and fault delay (200 ms)
  TON TONA;                        // length of the fault-reset pulse (50 ms)
  R_TRIG R_ENABLE;
  __IEC_BOOL_t BPOWERREADY;
  __IEC_BOOL_t BPOWERSWITCHON;
  __IEC_BOOL_t BPOWEROPEARTION;
  __IEC_DWORD_t NPOWERREADY;
  __IEC_DWORD_t NPOWERSWITCHON;
  __IEC_DWORD_t NPOWEROPEARTION;
  __IEC_DWORD_t NDEFAULT;
};

struct FB_SERVOCONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG G_BALLAXISPOWERON;
  F_TRIG G_BALLAXISPOWEROFF;
  R_TRIG BDRIVEENABLEON_TRIGGER;
  F_TRIG BDRIVEENABLEOFF_TRIGGER;
  __IEC_INT_t GENERALAXISNUM;
  FB_SERVOENABLECONTROL SERVOENABLECONTROL_X;
  FB_SERVOENABLECONTROL SERVOENABLECONTROL_Y;
  FB_SERVOENABLECONTROL SERVOENABLECONTROL_Y1;
  __IEC_BOOL_p G_BALLAXISPOWER;
  __IEC_BOOL_p BDRIVEENABLE;
  __IEC_BOOL_p G_BYAXISPOWERENABLE;
  __IEC_BOOL_p G_BXAXISPOWERENABLE;
  __IEC_BOOL_p G_BY1AXISPOWERENABLE;
  __IEC_BOOL_p G_ZPOWERENABLE;
  __IEC_BOOL_p G_BFLYCUTPOWERENABLE;
  __IEC_BOOL_p G_BSWITCHAXIS_ENABLE;
  __IEC_BOOL_p G_BSWINGAXIS_ENABLE;
  __IEC_BOOL_p G_BFPOWERENABLE;
  __IEC_INT_p G_NFAXISCONTROLTYPE;
  __IEC_BOOL_p G_BPLCHARDWARERESETBUFFER;
  __IEC_UDINT_p G_NISTATUSWORD_X;
  __IEC_UDINT_p G_NISTATUSWORD_Y;
  __IEC_UDINT_p G_NISTATUSWORD_Y1;
  __IEC_UDINT_p G_NOCONTROLWORD_X;
  __IEC_UDINT_p G_NOCONTROLWORD_Y;
  __IEC_UDINT_p G_NOCONTROLWORD_Y1;
  __IEC_BOOL_p G_BXAXISENABLESTATUS;
  __IEC_BOOL_p G_BYAXISENABLESTATUS;
  __IEC_BOOL_p G_BY1AXISENABLESTATUS;
  __IEC_BOOL_p G_BXAXISSERVOWARNING;
  __IEC_BOOL_p G_BYAXISSERVOWARNING;
  __IEC_BOOL_p G_BY1AXISSERVOWARNING;
  __IEC___ARRAY_OF_BOOL_11_p G_BAXISPOWERENABLEARR;
  __IEC___ARRAY_OF_BOOL_11_p G_BAXISPOWEENABLENEGATIVEARR;
  __IEC___ARRAY_OF_BOOL_11_p G_BAXISPOWERENABLEPOSITIONARR;
};

struct FB_AXISENABLEJUDGE {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  TON TON_TIME;  // 400 ms of requested power between two checks
  __IEC_BOOL_t BYHAVEPOWER;
  __IEC_BOOL_t BXHAVEPOWER;
  __IEC_BOOL_t BY1HAVEPOWER;
  __IEC_BOOL_t BZHAVEPOWER;
  __IEC_BOOL_t BFHAVEPOWER;
  __IEC_INT_t NTEST1;            // last drive state of Z
  __IEC_DWORD_t NZDRIVERENABLE;  // drive state of Z AND 4
  __IEC_BOOL_p G_BALLAXISPOWER;
  __IEC_BOOL_p G_BXAXISENABLESTATUS;
  __IEC_BOOL_p G_BYAXISENABLESTATUS;
  __IEC_BOOL_p G_BY1AXISENABLESTATUS;
  __IEC_INT_p G_NFAXISCONTROLTYPE;
  __IEC_INT_p G_NMACHINETYPE;
  __IEC_BOOL_p G_BFLYCUTSLAVEAXISOPEN;
  __IEC_BOOL_p G_BAXISOPEN;
  __IEC_INT_p G_TABLE_MODLE;
  __IEC_BOOL_p G_BSWINGAXISOPEN;
  __IEC_AXIS_REF_p AXIS_FLYCUTMASTER;
  __IEC_AXIS_REF_p G_BAXIS;
  __IEC_AXIS_REF_p G_SWINGAXIS;
  __IEC_AXIS_REF_p AXIS_Z;
  __IEC_AXIS_REF_p G_FAXIS;
  __IEC_AXIS_REF_p AXIS_FLYCUTSLAVE;
  __IEC_AXIS_REF_p G_SWITCHAXIS;
  __IEC_AXIS_REF_p AXIS_FLYCUTLOAD;
  __IEC_DT_ALARM_p G_ALARM;
};

struct FB_SERVOMONITOR {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_INT_p G_NDRIVERBRAND;  // bound, selects nothing
  __IEC_UINT_p G_NIDRIVERERRORY;
  __IEC_UINT_p G_NIDRIVERERRORX;
  __IEC_UINT_p G_NIDRIVERERRORY1;
  __IEC_UINT_p G_NIDRIVERERRORZ;
  __IEC_UINT_p G_NIDRIVERERRORF;
  __IEC_UINT_p G_NSERVOERRORY;
  __IEC_UINT_p G_NSERVOERRORX;
  __IEC_UINT_p G_NSERVOERRORY1;
  __IEC_REAL_p G_FIDRIVERVELCITY_Y;
  __IEC_REAL_p G_FIDRIVERVELCITY_X;
  __IEC_REAL_p G_FIDRIVERVELCITY_Y1;
  __IEC_REAL_p G_FSERVOVELCITY_Y;
  __IEC_REAL_p G_FSERVOVELCITY_X;
  __IEC_REAL_p G_FSERVOVELCITY_Y1;
  __IEC_INT_p G_FIDRIVERTORQUE_Y;
  __IEC_INT_p G_FIDRIVERTORQUE_X;
  __IEC_INT_p G_FIDRIVERTORQUE_Y1;
  __IEC_REAL_p G_FSERVOTORQUE_Y;
  __IEC_REAL_p G_FSERVOTORQUE_X;
  __IEC_REAL_p G_FSERVOTORQUE_Y1;
  __IEC_DT_ALARM_p G_ALARM;
};

#pragma pack(pop)

// The CiA 402 control words of the enabling sequence.
constexpr UDINT SERVO_SHUTDOWN = 6;
constexpr UDINT SERVO_SWITCH_ON = 7;
constexpr UDINT SERVO_ENABLE_OPERATION = 15;
constexpr UDINT SERVO_OPERATION_ENABLED = 31;
constexpr UDINT SERVO_FAULT_RESET_BIT = 128;

// Enabling states.
constexpr INT SERVO_STATE_IDLE = 0;
constexpr INT SERVO_STATE_START = 6;
constexpr INT SERVO_STATE_STEPPING = 10;
constexpr INT SERVO_STATE_ENABLED = 90;
constexpr INT SERVO_STATE_FAULT_SEEN = 95;
constexpr INT SERVO_STATE_TIMED_OUT = 99;
constexpr INT SERVO_STATE_FAULTED = 199;

void FB_SERVOENABLECONTROL_init__(FB_SERVOENABLECONTROL* data__, BOOL retain);
void FB_SERVOENABLECONTROL_body__(FB_SERVOENABLECONTROL* data__);
void FB_SERVOCONTROL_init__(FB_SERVOCONTROL* data__, BOOL retain);
void FB_SERVOCONTROL_body__(FB_SERVOCONTROL* data__);
// Also stores the NC axis slot of every watched axis (its NA_ module parameter) into the axis
// reference, unless the reference is forced.
void FB_AXISENABLEJUDGE_init__(FB_AXISENABLEJUDGE* data__, BOOL retain);
void FB_AXISENABLEJUDGE_body__(FB_AXISENABLEJUDGE* data__);
void FB_SERVOMONITOR_init__(FB_SERVOMONITOR* data__, BOOL retain);
void FB_SERVOMONITOR_body__(FB_SERVOMONITOR* data__);
