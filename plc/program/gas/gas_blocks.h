// The gas container of the main program and its blocks.
//
//   FB_GASLISTEN        the container, step 2.5 of the main scan (instance GASLISTEN), right after the
//                       laser: GASCONTROL, DACONTROL, GASSHARECONTROL, LGRCONTROL, CUTHEADCOOL,
//                       BAROCEPTOR, GASCAL, in this order, once per task-1 scan
//   FB_GASCONTROL       valves and pressure words from G_BGAS_ENABLE, G_UGAS_TYPE and the pressure
//                       requests; the safety pressure after the gas goes off in a running program;
//                       valve feedback and supply pressure alarms; supply pressures for the HMI;
//                       the manual-gas watch of the height sensor
//   FB_GASDAOUTPUT      the HMI's analog test output; while it stands the gas control rests
//   FB_GASSHARECONTROL  supplies of the proportional valves shared by two gases, and their words
//   FB_LGRCONTROL       the LGR bus pressure regulator: gas selection, set-point, status alarms
//                       940 (slot 214) and 941 (slot 215), copies of its words for the HMI
//   FB_CUTHEADCOOL      head cooling while the laser works, with run-on
//   FB_BAROCEPTOR       head pressure against the request after opening and during the process
//   FB_GASCAL           head pressure statistics and the three valve calibrations
//   FB_FIRSTGAS         opens the gas of the active layer at program start (a type no instance runs)
//
// The HMI writes the members listed in PLC_GAS_PLACES at those places of the PLC memory segment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plc/interface/POUS_lib.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_segment.h"

#pragma pack(push, 4)

// The pressure steps between the seven points of a calibration (steps 1 to 6 at elements 0 to 5).
struct __ARRAY_OF_LREAL_6 {
  LREAL table[6];
};
PLC_DECLARE_IEC_CELLS(__ARRAY_OF_LREAL_6)
PLC_DECLARE_IEC_CELLS(ST_AOPRESSURE)

struct FB_GASCONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_LREAL_t DAIR_PRESSURE;  // working pressures, bar
  __IEC_LREAL_t DOXYGEN_PRESSURE;
  __IEC_LREAL_t DNITROGEN_PRESSURE;
  __IEC_LREAL_t DSIDE_GAS_PRESSURE;
  __IEC_LREAL_t DMAX_PREESURE_SET;  // V at full scale, 10.0
  __IEC_INT_t BSAFESTATE;           // 0 never on, 5 on or running after, 7 paused (5 s), 9 done
  __IEC_BOOL_t BAUTOSAFESTATE;      // the safety pressure is applied
  TON TONCLOSESAFE;
  TON TONAIRALARMDELAY;  // valve feedback
  TON TONOXYGENALARMDELAY;
  TON TONNIRTOGENALARMDELAY;
  TON TONAIRALARMDELAY2;  // supply pressure
  TON TONOXYGENALARMDELAY2;
  TON TONNIRTOGENALARMDELAY2;
  __IEC_LREAL_t DGASRETTEMP;  // supply pressure of the gas in use
  __IEC_LREAL_t DMASTERPRESSUREFB;
  __IEC_LREAL_t DSHAREPRESSUREFB;
  R_TRIG R_MANUALOPENGAS;
  __IEC_UDINT_t ZSENSORVALUE1;  // height sensor when manual gas opened
  __IEC_DINT_t ZSENSORVALUE2;   // its change since, limited to DINT
  __IEC_LREAL_t ZACTPOS1;       // Z when manual gas opened
  PLC_REF(AXIS_REF, AXIS_Z)
  PLC_REF(BOOL, G_BDAOUTPUTVOLENABLE)
  PLC_REF(BOOL, G_BGAS_ENABLE)
  PLC_REF(UINT, G_UGAS_TYPE)
  PLC_REF(LREAL, G_DAIR_PRESSURE)
  PLC_REF(LREAL, G_DOXYGEN_PRESSURE)
  PLC_REF(LREAL, G_DNITOGEN_PRESSURE)
  PLC_REF(LREAL, G_DSIDE_GAS_PRESSURE)
  PLC_REF(LREAL, G_DGAS2PRESSURE)
  PLC_REF(LREAL, G_DGAS_PRESSUREFEED)
  PLC_REF(BOOL, G_BAUTO_SAFEENABLE)
  PLC_REF(LREAL, G_DAUTO_PRESSURE)
  PLC_REF(LREAL, G_DCURPLCSTATE)
  PLC_REF(LREAL, G_DAIR_MAXVALUE)
  PLC_REF(LREAL, G_DOXYGEN_MAXVALUE)
  PLC_REF(LREAL, G_DNITOGEN_MAXVALUE)
  PLC_REF(BOOL, G_BCHECKAIRDA)
  PLC_REF(BOOL, G_BCHECKOXGENDA)
  PLC_REF(BOOL, G_BCHECKNIRDA)
  PLC_REF(ST_DAARRAY, G_DAAIROUTPUTARR)
  PLC_REF(ST_DAARRAY, G_DAOXGENOUTPUTARR)
  PLC_REF(ST_DAARRAY, G_DANIROUTPUTARR)
  PLC_REF(INT, G_DAAIRGROUPNUM)
  PLC_REF(INT, G_DAOXGENGROUPNUM)
  PLC_REF(INT, G_DANIRGROUPNUM)
  PLC_REF(BOOL, G_BAIRNORMALLYOPEN)
  PLC_REF(BOOL, G_BOXYGENNORMALLYOPEN)
  PLC_REF(BOOL, G_BNIROGENNORMALLYOPEN)
  PLC_REF(LREAL, G_DDELAYTIME)
  PLC_REF(LREAL, G_DAIRMAXFBFROMHMI)
  PLC_REF(LREAL, G_DOXYMAXFBFROMHMI)
  PLC_REF(LREAL, G_DNITORMAXFBFROMHMI)
  PLC_REF(LREAL, G_DAIR_MAXPRESSUREVALUE)
  PLC_REF(LREAL, G_DOXYGEN_MAXPRESSUREVALUE)
  PLC_REF(LREAL, G_DNITOGEN_MAXPRESSUREVALUE)
  PLC_REF(LREAL, G_DAIR_MAXFEEDPERCENTANCE)
  PLC_REF(LREAL, G_DOXYGEN_MAXFEEDPERCENTANCE)
  PLC_REF(LREAL, G_DNITOGEN_MAXFEEDPERCENTANCE)
  PLC_REF(BOOL, G_BOMASTERVALVE)
  PLC_REF(BOOL, G_BOAIRVALVE)
  PLC_REF(BOOL, G_BOOXYGENVALVE)
  PLC_REF(BOOL, G_BONIRTOGENVALVE)
  PLC_REF(BOOL, G_BOGAS2VALVE)
  PLC_REF(DINT, G_UOMASTERPRESSUREOUT)
  PLC_REF(DINT, G_UOAIRPRESSUREOUT)
  PLC_REF(DINT, G_UOOXYGENPRESSUREOUT)
  PLC_REF(DINT, G_UONIRTOGENPRESSUREOUT)
  PLC_REF(DINT, G_UOSHAREPRESSUREOUT)
  PLC_REF(DINT, G_UOSIDE_GAS_PRESSUREOUT)
  PLC_REF(DINT, G_UOGAS2PRESSUREOUT)
  PLC_REF(BOOL, G_BIAIRVALVEALARM)
  PLC_REF(BOOL, G_BIOXYGENVALVEALAM)
  PLC_REF(BOOL, G_BINIRTOGENVALVEALARM)
  PLC_REF(DINT, G_UIAIRFEEDPRESSURE)
  PLC_REF(DINT, G_UIOXYGENFEEDPRESSURE)
  PLC_REF(DINT, G_UINIRTOGENFEEDPRESSURE)
  PLC_REF(DINT, G_NIMASTERPRESSUREFB)
  PLC_REF(DINT, G_NISHAREPRESSUREFB)
  PLC_REF(BOOL, G_BAIRPRESSUREALARM)
  PLC_REF(BOOL, G_BOXYGENPRESSUREALARM)
  PLC_REF(BOOL, G_BNIRTOGENPRESSUREALARM)
  PLC_REF(BOOL, G_BAIRMAXPRESSUREALARM)
  PLC_REF(BOOL, G_BOXYGENMAXPRESSUREALARM)
  PLC_REF(BOOL, G_BNIRTOGENMAXPRESSUREALARM)
  PLC_REF(LREAL, G_DAIRPRESSUREFB)
  PLC_REF(LREAL, G_DOXYPRESSUREFB)
  PLC_REF(LREAL, G_DNIRPRESSUREFB)
  PLC_REF(BOOL, G_BMANUALOPENGASHMI)
  PLC_REF(UDINT, G_NIZSENSORVALUE)
  PLC_REF(BOOL, G_BTRAMANOPENGASERROR)
};

struct FB_GASDAOUTPUT {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_LREAL_t DAOUTPUTVOL;             // HMI: test voltage, 1.0
  __IEC_INT_t GAS_TYPE;                  // HMI: 0 air, 1 oxygen, 2 nitrogen; -1 after a reset
  __IEC_BOOL_t BDAOUTPUTVOLENABLE;       // HMI: start the test output
  __IEC_BOOL_t BDAOUTPUTVOLCLOSEENABLE;  // HMI: end it
  __IEC_DINT_t DAOUTPUTVOLANA;
  R_TRIG RTRIGGE;
  R_TRIG RTRIGGE2;
  PLC_REF(BOOL, G_BDAOUTPUTVOLENABLE)
  PLC_REF(BOOL, G_BPLCRESETBUFFER)
  PLC_REF(BOOL, G_BOMASTERVALVE)
  PLC_REF(BOOL, G_BOAIRVALVE)
  PLC_REF(BOOL, G_BOOXYGENVALVE)
  PLC_REF(BOOL, G_BONIRTOGENVALVE)
  PLC_REF(DINT, G_UOMASTERPRESSUREOUT)
  PLC_REF(DINT, G_UOAIRPRESSUREOUT)
  PLC_REF(DINT, G_UOOXYGENPRESSUREOUT)
  PLC_REF(DINT, G_UONIRTOGENPRESSUREOUT)
  PLC_REF(DINT, G_UOSHAREPRESSUREOUT)
};

struct FB_GASSHARECONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t BCLOSEGASPOWER;  // HMI: supplies off at the end of the process
  R_TRIG RTRIGOXYGEN;
  R_TRIG RTRIGAIR;
  R_TRIG RTRIGNIRTOGEN;
  R_TRIG RTRIGPROCESSDONE;
  PLC_REF(BOOL, G_BOAIRVALVE)
  PLC_REF(BOOL, G_BOOXYGENVALVE)
  PLC_REF(BOOL, G_BONIRTOGENVALVE)
  PLC_REF(DINT, G_UOAIRPRESSUREOUT)
  PLC_REF(DINT, G_UOOXYGENPRESSUREOUT)
  PLC_REF(DINT, G_UONIRTOGENPRESSUREOUT)
  PLC_REF(DINT, G_UOOXYAIRPRESSUREOUT)
  PLC_REF(DINT, G_UOOXYNIRTOPRESSUREOUT)
  PLC_REF(DINT, G_UOAIRNIRTOPRESSUREOUT)
  PLC_REF(BOOL, G_BOAIRPROVALVEPOWER)
  PLC_REF(BOOL, G_BOOXYPROVALVEPOWER)
  PLC_REF(BOOL, G_BONIRTOPROVALVEPOWER)
  PLC_REF(BOOL, G_BONOZZLECOOLINGPROVALVEPOWER)
  PLC_REF(BOOL, G_BOOXYAIRPROVALVEPOWER)
  PLC_REF(BOOL, G_BOOXYNIRTOPROVALVEPOWER)
  PLC_REF(BOOL, G_BOAIRNIRTOPROVALVEPOWER)
  PLC_REF(BOOL, G_BOMASTERPROVALVEPOWER)
  PLC_REF(BOOL, G_BONOZZLECOOLING)
  PLC_REF(BOOL, G_BPROCESSDONE)
};

struct FB_LGRCONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  TON TONLGRGASWARNDELAY;
  TON TONLGRGASALARMDELAY;
  __IEC_BOOL_t BLGRGASWARN;
  __IEC_BOOL_t BLGRGASALARM;
  PLC_REF(BOOL, G_BOAIRVALVE)
  PLC_REF(BOOL, G_BOOXYGENVALVE)
  PLC_REF(BOOL, G_BONIRTOGENVALVE)
  PLC_REF(DINT, G_UOSHAREPRESSUREOUT)
  PLC_REF(BOOL, G_BOPENLGRCALREQUEST)
  PLC_REF(BOOL, G_BCLOSELGRGASWARN)
  PLC_REF(BOOL, G_BCLOSELGRGASALARM)
  PLC_REF(LREAL, G_DLGRGASWARNDELAY)
  PLC_REF(LREAL, G_DLGRGASALARMDELAY)
  PLC_REF(DT_ALARM, G_ALARM)
  PLC_REF(WORD, G_OUTLGRGASSELECTION)
  PLC_REF(WORD, G_OUTLGRP_SOLL)
  PLC_REF(WORD, G_OUTLGRPR_RE)
  PLC_REF(WORD, G_INLGRPR_RE)
  PLC_REF(WORD, G_INLGRP_IST)
  PLC_REF(WORD, G_INLGRPV_IST)
  PLC_REF(WORD, G_INLGRREG_ST)
  PLC_REF(WORD, G_INLGRGAS_STA)
  PLC_REF(WORD, G_INLGRSENR_NR)
  PLC_REF(WORD, G_INLGRSW_VER)
  PLC_REF(WORD, G_INLGRDATA_1)
  PLC_REF(WORD, G_INLGRDATA_2)
  PLC_REF(WORD, G_INLGRDATA_3)
  PLC_REF(LREAL, G_LGRGASSELECTION)
  PLC_REF(LREAL, G_LGRP_SOLL)
  PLC_REF(LREAL, G_LGRPR_RE)
  PLC_REF(LREAL, G_LGRPR_RE1)
  PLC_REF(LREAL, G_LGRP_IST)
  PLC_REF(LREAL, G_LGRPV_IST)
  PLC_REF(LREAL, G_LGRREG_ST)
  PLC_REF(LREAL, G_LGRGAS_STA)
  PLC_REF(LREAL, G_LGRSENR_NR)
  PLC_REF(LREAL, G_LGRSW_VER)
  PLC_REF(LREAL, G_LGRDATA_1)
  PLC_REF(LREAL, G_LGRDATA_2)
  PLC_REF(LREAL, G_LGRDATA_3)
};

struct FB_CUTHEADCOOL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t BCUTHEADCOOLENABLE;     // layer settings, held while G_BM162M101
  __IEC_LREAL_t FCUTHEADCOOLCLOSETIME;  // s
  TOF TOF_CUTHEADCOOL;
  F_TRIG FTRIGDOT;
  PLC_REF(BOOL, G_BM162M101)
  PLC_REF(BOOL, G_BCUTHEADCOOLENABLE)
  PLC_REF(LREAL, G_FCUTHEADCOOLCLOSETIME)
  PLC_REF(BOOL, G_BLASERDOTENABLE)
  PLC_REF(BOOL, G_BLASERCUTTINGENABLE)
  PLC_REF(UDINT, G_NOUPWMDUTY)
  PLC_REF(BOOL, G_BOCUTHEADCOOL)
};

struct FB_BAROCEPTOR {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_LREAL_t OPENGASDEVIATION;           // HMI: percent below the request allowed after opening
  __IEC_LREAL_t PROCESSALLOWABLEDEVIATION;  // HMI: percent allowed during the process
  __IEC_DINT_t OPENGASTIME;                 // HMI: ms after opening until the check
  __IEC_DINT_t DURATIONTIME;                // HMI: ms a low pressure may last in the process
  __IEC_INT_t BAROCEPTORSTATE;              // 0 gas off, 10 opening, 20 process, 30 new request, 40 alarm
  __IEC_LREAL_t NQUARNCUTGASPRESSURESETLAST;
  TON TON1;
  TON TON2;
  TON TON3;
  R_TRIG RRG_GASENABLE;
  PLC_REF(BOOL, G_BBAROCEPTORENABLE)
  PLC_REF(BOOL, G_BGAS_ENABLE)
  PLC_REF(UINT, G_UGAS_TYPE)
  PLC_REF(LREAL, G_DAIR_PRESSURE)
  PLC_REF(LREAL, G_DOXYGEN_PRESSURE)
  PLC_REF(LREAL, G_DNITOGEN_PRESSURE)
  PLC_REF(LREAL, G_NQUARNCUTGASPRESSURESET)
  PLC_REF(LREAL, G_NQUARNCUTGASPRESSUREACT)
  PLC_REF(UDINT, G_NOUPWMDUTY)
  PLC_REF(BOOL, G_BLASERPOWERONHMI)
  PLC_REF(BOOL, G_BPLCRESETBUFFER)
  PLC_REF(BOOL, G_BBAROCEPTORALARM1)
  PLC_REF(BOOL, G_BBAROCEPTORALARM2)
  PLC_REF(BOOL, G_BBAROCEPTORALARM3)
};

// One valve calibration; the three blocks share the record (the air block's state, timers and step
// members go by AIRCAL... names in the program's listings, at the same places).
#define PLC_GASCAL_MEMBERS(PREFIX)                                                           \
  __IEC_BOOL_t EN;                                                                           \
  __IEC_BOOL_t ENO;                                                                          \
  __IEC_INT_t PREFIX##CALSTATE;                                                              \
  __IEC_INT_t CALNUM;                   /* point being measured, -1 before the first */      \
  __IEC_LREAL_t DAOUTPUTVOL;            /* test voltage */                                   \
  __IEC_DINT_t DAOUTPUTVOLANA;          /* its word */                                       \
  __IEC_BOOL_t BDAOUTPUTVOLENABLE;      /* the block drives the valve */                     \
  TON PREFIX##CALTON1;                  /* the voltage held */                               \
  TON PREFIX##CALTON2;                  /* 3 s at most for the pressure */                   \
  TON PREFIX##CALTON3;                  /* stable for 1 s */                                 \
  __IEC_LREAL_t CUTPREVARIANCESET;      /* stability limit of the variance, 0.005 */         \
  __IEC___ARRAY_OF_LREAL_6_t ST##PREFIX##CALDELT; /* pressure steps 1..6 */                  \
  __IEC_LREAL_t PREFIX##CALDELTMAX;                                                          \
  __IEC_INT_t PREFIX##CALDELTMAXI;      /* 0: no positive step */                            \
  __IEC_LREAL_t DAVOLREPAIR1;           /* refinement voltages */                            \
  __IEC_LREAL_t DAVOLREPAIR2;                                                                \
  __IEC_INT_t I;                                                                             \
  __IEC_INT_t J;                                                                             \
  __IEC_ST_AOPRESSURE_t TEMP;                                                                \
  R_TRIG RTRIGGE;                                                                            \
  F_TRIG FTRIGGE1;                                                                           \
  PLC_REF(BOOL, G_BPLCRESETBUFFER)                                                           \
  PLC_REF(BOOL, G_BGASCALSTOP)                                                               \
  PLC_REF(DINT, G_NGASCALDELAYTIME)                                                          \
  PLC_REF(LREAL, G_CUTPREAVERAGE)                                                            \
  PLC_REF(LREAL, G_CUTPREVARIANCE)                                                           \
  PLC_REF(BOOL, G_BOMASTERVALVE)                                                             \
  PLC_REF(BOOL, G_BOAIRVALVE)                                                                \
  PLC_REF(BOOL, G_BOOXYGENVALVE)                                                             \
  PLC_REF(BOOL, G_BONIRTOGENVALVE)                                                           \
  PLC_REF(DINT, G_UOMASTERPRESSUREOUT)                                                       \
  PLC_REF(DINT, G_UOAIRPRESSUREOUT)                                                          \
  PLC_REF(DINT, G_UOOXYGENPRESSUREOUT)                                                       \
  PLC_REF(DINT, G_UONIRTOGENPRESSUREOUT)                                                     \
  PLC_REF(DINT, G_UOSHAREPRESSUREOUT)                                                         \
  PLC_REF(BOOL, G_BPLCPAUSEBUFFER)                                                           \
  PLC_REF(BOOL, G_BCONTROLPANELEMERGENCYSTOP)

struct FB_N2CAL {
  PLC_GASCAL_MEMBERS(N2)
  PLC_REF(BOOL, G_BN2CALEXECUTE)
  PLC_REF(BOOL, G_BN2CALDONE)
  PLC_REF(__ARRAY_OF_ST_AOPRESSURE_10, G_STNIRTOGENCAL)
};
struct FB_O2CAL {
  PLC_GASCAL_MEMBERS(O2)
  PLC_REF(BOOL, G_BO2CALEXECUTE)
  PLC_REF(BOOL, G_BO2CALDONE)
  PLC_REF(__ARRAY_OF_ST_AOPRESSURE_10, G_STOXYGENCAL)
};
struct FB_AIRCAL {
  PLC_GASCAL_MEMBERS(AIR)
  PLC_REF(BOOL, G_BAIRCALEXECUTE)
  PLC_REF(BOOL, G_BAIRCALDONE)
  PLC_REF(__ARRAY_OF_ST_AOPRESSURE_10, G_STAIRCAL)
};
#undef PLC_GASCAL_MEMBERS

struct FB_GASCAL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_10DATESAVE CUTGASPRESSURE10DATE;
  FB_AIRCAL FBAIRCAL;
  FB_N2CAL FBN2CAL;
  FB_O2CAL FBO2CAL;
  PLC_REF(LREAL, G_NQUARNCUTGASPRESSUREACT)
  PLC_REF(__ARRAY_OF_LREAL_10, G_STCUTPRE10DATE)
  PLC_REF(LREAL, G_CUTPRESUM)
  PLC_REF(LREAL, G_CUTPREAVERAGE)
  PLC_REF(LREAL, G_CUTPREVARIANCE)
};

struct FB_FIRSTGAS {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_INT_t FIRSTGASSTATE;  // 5 sensor taken, 10 gas set, 20 delay, 25 M108 served, 30 done
  TON TON_FIRSTGASDELAY;
  R_TRIG RTRIGGER_FIRSTGAS;
  __IEC_UDINT_t FIRSTGASZSENSORVALUE1;
  __IEC_DINT_t FIRSTGASZSENSORVALUE2;  // sensor change since, limited to DINT
  __IEC_INT_t IDX;
  PLC_REF(BOOL, G_BSTARTRUNOPENGAS)
  PLC_REF(UDINT, G_NIZSENSORVALUE)
  PLC_REF(ST_TECHDATAH, CURUSELAYEROBJ)
  PLC_REF(UINT, G_UGAS_TYPE)
  PLC_REF(LREAL, G_DMASTER_PRESSURE)
  PLC_REF(LREAL, G_DAIR_PRESSURE)
  PLC_REF(LREAL, G_DOXYGEN_PRESSURE)
  PLC_REF(LREAL, G_DNITOGEN_PRESSURE)
  PLC_REF(BOOL, G_BGAS_ENABLE)
  PLC_REF(BOOL, G_BTRAFIRSTGASERROR)
  PLC_REF(DINT, G_NFIRSTGASDELAYTIME)
  PLC_REF(BOOL, G_BPLCPAUSEBUFFER)
  PLC_REF(CNC_MCONTROL, M)
};

#define PLC_GASLISTEN_MEMBERS                 \
  __IEC_BOOL_t EN;                            \
  __IEC_BOOL_t ENO;                           \
  FB_GASCONTROL GASCONTROL;                   \
  FB_GASDAOUTPUT DACONTROL;                   \
  FB_GASSHARECONTROL GASSHARECONTROL;         \
  FB_LGRCONTROL LGRCONTROL;                   \
  FB_CUTHEADCOOL CUTHEADCOOL;                 \
  FB_BAROCEPTOR BAROCEPTOR;                   \
  FB_GASCAL GASCAL;

struct FB_GASLISTEN_USED {
  PLC_GASLISTEN_MEMBERS
};

// The container fills the room that the main program's layout gives it.
constexpr uint32_t PLC_GASLISTEN_BYTES = 9600;

struct FB_GASLISTEN {
  PLC_GASLISTEN_MEMBERS
  uint8_t RESERVED[PLC_GASLISTEN_BYTES - sizeof(FB_GASLISTEN_USED)];
};

#undef PLC_GASLISTEN_MEMBERS

#pragma pack(pop)

static_assert(sizeof(FB_GASLISTEN) == PLC_GASLISTEN_BYTES && alignof(FB_GASLISTEN) == 4,
              "the gas container fills its room in the main program");

#define PLC_GAS_BLOCK(B)                     \
  void B##_init__(B* data__, BOOL retain); \
  void B##_body__(B* data__);
PLC_GAS_BLOCK(FB_GASCONTROL)
PLC_GAS_BLOCK(FB_GASDAOUTPUT)
PLC_GAS_BLOCK(FB_GASSHARECONTROL)
PLC_GAS_BLOCK(FB_LGRCONTROL)
PLC_GAS_BLOCK(FB_CUTHEADCOOL)
PLC_GAS_BLOCK(FB_BAROCEPTOR)
PLC_GAS_BLOCK(FB_N2CAL)
PLC_GAS_BLOCK(FB_O2CAL)
PLC_GAS_BLOCK(FB_AIRCAL)
PLC_GAS_BLOCK(FB_GASCAL)
PLC_GAS_BLOCK(FB_FIRSTGAS)
PLC_GAS_BLOCK(FB_GASLISTEN)
#undef PLC_GAS_BLOCK

// Places in the PLC memory segment (byte offsets from its start) of the container's members that the
// HMI writes. The container is GASLISTEN of the main program instance.
struct PLC_GAS_PLACES {
  static constexpr uint32_t GASLISTEN = PLC_INSTANCE1_OFFSET + 830244;
  static constexpr uint32_t DACONTROL_DAOUTPUTVOL = GASLISTEN + offsetof(FB_GASLISTEN, DACONTROL.DAOUTPUTVOL);
  static constexpr uint32_t DACONTROL_GAS_TYPE = GASLISTEN + offsetof(FB_GASLISTEN, DACONTROL.GAS_TYPE);
  static constexpr uint32_t DACONTROL_BDAOUTPUTVOLENABLE =
      GASLISTEN + offsetof(FB_GASLISTEN, DACONTROL.BDAOUTPUTVOLENABLE);
  static constexpr uint32_t DACONTROL_BDAOUTPUTVOLCLOSEENABLE =
      GASLISTEN + offsetof(FB_GASLISTEN, DACONTROL.BDAOUTPUTVOLCLOSEENABLE);
  static constexpr uint32_t GASSHARECONTROL_BCLOSEGASPOWER =
      GASLISTEN + offsetof(FB_GASLISTEN, GASSHARECONTROL.BCLOSEGASPOWER);
  static constexpr uint32_t BAROCEPTOR_OPENGASDEVIATION =
      GASLISTEN + offsetof(FB_GASLISTEN, BAROCEPTOR.OPENGASDEVIATION);
  static constexpr uint32_t BAROCEPTOR_PROCESSALLOWABLEDEVIATION =
      GASLISTEN + offsetof(FB_GASLISTEN, BAROCEPTOR.PROCESSALLOWABLEDEVIATION);
  static constexpr uint32_t BAROCEPTOR_OPENGASTIME = GASLISTEN + offsetof(FB_GASLISTEN, BAROCEPTOR.OPENGASTIME);
  static constexpr uint32_t BAROCEPTOR_DURATIONTIME = GASLISTEN + offsetof(FB_GASLISTEN, BAROCEPTOR.DURATIONTIME);
};
