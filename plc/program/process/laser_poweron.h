// Power-on of the laser source, per type of source (G_NLASERBRAND), and the control words of a
// source on the EtherCAT bus.
//
// Every sequence block watches the power-on request R = G_BLASERPOWERONHMI OR G_BLASERPOWERONENABLE:
// its rising edge sets NLASERSTATE 2 (power on), its falling edge 1 (power off), both seen before
// the state is acted on in the same scan.
//
//   FB_LASERPOWERONTY   power-on output only
//   FB_LASERPOWERONIPG  power-on output, then the four staged outputs 200 ms apart; off together
//   FB_LASERPOWERONNL   power-on, mains contactor, external enable 3 s later
//   FB_LASERPOWERONTK   power-on, then activate, power signal and ask signal, each after the source
//                       answered the previous one, each answer awaited NTKTIMEOUT s (errors 501 to
//                       503); a lamp blinks while it runs, is steady when done, off on an error
//   FB_LASERPOWERONLJ   power-on, activate 0.5 s after the activate answer, power signal 1 s after
//                       the power answer, ask signal 6 s later; waits for an answer without limit
//   FB_LASERPOWERONCONTROL runs the block of G_NLASERBRAND (0 IPG; 1, 3, 5, 7, 8, 9 TY; 2 NL; 4 TK;
//                       10 LJ; none for 6 and above 10) and drives the delayed power-on output
//   FB_LASERPOWERONTKETHERCAT the EtherCAT source's enable, source, PWM, power and control words
//   FB_ETHERCATTKALARMOP, FB_ETHERCATTKWARNOP status bits of that source as alarm numbers in slots
//                       353 and 354 (block types the program holds no instance of)
#pragma once

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_cell.h"

#pragma pack(push, 4)

#define PLC_POWERON_SEQUENCE_MEMBERS \
  __IEC_BOOL_t EN;                   \
  __IEC_BOOL_t ENO;                  \
  R_TRIG RTRIGGERPOWERON;            \
  F_TRIG FTRIGGERPOWERON;            \
  __IEC_INT_t NLASERSTATE;           \
  PLC_REF(BOOL, G_BLASERPOWERONHMI)  \
  PLC_REF(BOOL, G_BLASERPOWERONENABLE) \
  PLC_REF(BOOL, G_BOLASERPOWERON)

struct FB_LASERPOWERONTY {
  PLC_POWERON_SEQUENCE_MEMBERS
};

struct FB_LASERPOWERONIPG {
  PLC_POWERON_SEQUENCE_MEMBERS
  __IEC_INT_t IPGPOWERONSTATAS;  // 10 to 40 staging, 100 off, 0 idle
  R_TRIG RTRIGGERPOWERON1;       // edges of the power-on output
  F_TRIG FTRIGGERPOWERON1;
  TON TONIPG1;
  TON TONIPG2;
  TON TONIPG3;
  TON TONIPG4;
  PLC_REF(BOOL, G_BOIPGLASERPOWERON1)
  PLC_REF(BOOL, G_BOIPGLASERPOWERON2)
  PLC_REF(BOOL, G_BOIPGLASERPOWERON3)
  PLC_REF(BOOL, G_BOIPGLASERPOWERON4)
  PLC_REF(BOOL, G_BPLCRESETBUFFER)
};

struct FB_LASERPOWERONNL {
  PLC_POWERON_SEQUENCE_MEMBERS
  TON TON0;
  PLC_REF(BOOL, G_BOMAINSON)
  PLC_REF(BOOL, G_BOEXTENIN)
};

#define PLC_POWERON_HANDSHAKE_MEMBERS      \
  TON TON0;                                \
  TON TON1;                                \
  TON TON2;                                \
  TON TON3;                                \
  __IEC_BOOL_t BLASERACTIVATEREPLY;        \
  __IEC_BOOL_t BLASERPOWERSIGREPLY;        \
  __IEC_BOOL_t BLASERASKSIGREPLY;          \
  PLC_REF(BOOL, G_BOLASERPOWERLED)         \
  PLC_REF(BOOL, G_BOLASERACTIVATE)         \
  PLC_REF(BOOL, G_BOLASERPOWERSIG)         \
  PLC_REF(BOOL, G_BOLASERASKSIG)           \
  PLC_REF(BOOL, G_BILASERACTIVATEREPLY)    \
  PLC_REF(BOOL, G_BILASERPOWERSIGREPLY)    \
  PLC_REF(BOOL, G_BILASERASKSIGREPLY)

struct FB_LASERPOWERONTK {
  PLC_POWERON_SEQUENCE_MEMBERS
  __IEC_INT_t NTKLED;      // lamp: 1 blink, 2 steady, 3 off, 0 as it is
  __IEC_INT_t NERRORID;    // 501, 502, 503: the activate, power or ask answer is missing
  __IEC_INT_t NTKTIMEOUT;  // seconds each answer is awaited (HMI setting, 60)
  PLC_POWERON_HANDSHAKE_MEMBERS
};

struct FB_LASERPOWERONLJ {
  PLC_POWERON_SEQUENCE_MEMBERS
  PLC_POWERON_HANDSHAKE_MEMBERS
};

#undef PLC_POWERON_SEQUENCE_MEMBERS
#undef PLC_POWERON_HANDSHAKE_MEMBERS

struct FB_LASERPOWERONCONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_LASERPOWERONTY FBLASERPOWERONTY;
  FB_LASERPOWERONIPG FBLASERPOWERONIPG;
  FB_LASERPOWERONNL FBLASERPOWERONNL;
  FB_LASERPOWERONLJ FBLASERPOWERONLJ;
  FB_LASERPOWERONTK FBLASERPOWERONTK;
  TON TON_LASERPOWERON;
  PLC_REF(UINT, G_NLASERBRAND)
  PLC_REF(BOOL, G_BLASERENABLEPOWERONSYNCHRONIZATION)
  PLC_REF(BOOL, G_BLASERPOWERONHMI)
  PLC_REF(BOOL, G_BOLASERENABLE)
  PLC_REF(BOOL, G_BOLASERENABLEDELAYPOWERON)
};

struct FB_LASERPOWERONTKETHERCAT {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG RTRIGGERPOWERON;
  F_TRIG FTRIGGERPOWERON;
  __IEC_INT_t NLASERSTATE;  // 1 on, 2 off; written again every scan
  PLC_REF(BOOL, G_BLASERPOWERONHMI)
  PLC_REF(BOOL, G_BLASERPOWERONENABLE)
  PLC_REF(BOOL, G_BOLASERREDLIGHT)
  PLC_REF(BOOL, G_BLASERRESETHMI)
  PLC_REF(BOOL, G_BOLASERENABLE)
  PLC_REF(UINT, G_NPOWER)
  PLC_REF(UINT, G_NMAXPOWER)
  PLC_REF(UINT, G_NPWMFREQ)
  PLC_REF(LREAL, G_NPWMDUTY)
  PLC_REF(DWORD, G_OUTDMODULE_ENABLE_BITS)
  PLC_REF(DWORD, G_OUTDRAL_SOURCE_SELECT)
  PLC_REF(DWORD, G_OUTDMODULATION_FREQUENCY)
  PLC_REF(DWORD, G_OUTDMODULATION_DUTY_CYCLE)
  PLC_REF(DWORD, G_OUTDPOWER_LEVEL)
  PLC_REF(DWORD, G_OUTDANB_CONTROL_BITS)
};

struct __ARRAY_OF_DWORD_8 {
  DWORD table[8];
};
struct __ARRAY_OF_BOOL_8 {
  BOOL table[8];
};
typedef IecCell<__ARRAY_OF_DWORD_8> __IEC___ARRAY_OF_DWORD_8_t;
typedef IecCell<__ARRAY_OF_BOOL_8> __IEC___ARRAY_OF_BOOL_8_t;

struct FB_ETHERCATTKALARMOP {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_DWORD_t BSTATES_BYTEFLAG10;
  __IEC_DWORD_t BSTATES_BYTEFLAG19;
  __IEC_DWORD_t BSTATES_BYTEFLAG22;
  __IEC_DWORD_t BSTATES_BYTEFLAG23;
  __IEC_DWORD_t BSTATES_BYTEFLAG24;
  __IEC_DWORD_t BSTATES_BYTEFLAG25;
  __IEC_DWORD_t BSTATES_BYTEFLAG26;
  __IEC___ARRAY_OF_DWORD_8_t BALARMBIT_BYTEFLAGARR;
  __IEC_BOOL_t BLASERALARM;
  __IEC_BOOL_t BLASERALARM19;
  __IEC_BOOL_t BLASERALARM22;
  __IEC_BOOL_t BLASERALARM23;
  __IEC_BOOL_t BLASERALARM24;
  __IEC_BOOL_t BLASERALARM25;
  __IEC_BOOL_t BLASERALARM26;
  __IEC___ARRAY_OF_BOOL_8_t BLASERALARMARR;
  __IEC_INT_t IDX;
  __IEC_DWORD_t G_INSTATUS_BITSTEST;               // status word read in place of the bus
  __IEC_DINT_t G_INALARM_SHORT_CUT_BITSFORUITEST;  // alarm bits 0 to 7
  PLC_REF(DT_ALARM, G_ALARM)
};

struct FB_ETHERCATTKWARNOP {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_DWORD_t BSTATES_BYTEFLAG11;
  __IEC___ARRAY_OF_DWORD_8_t BWARNINGBIT_BYTEFLAGARR;
  __IEC_BOOL_t BLASERWARNING11;
  __IEC___ARRAY_OF_BOOL_8_t BLASERWARNINGARR;
  __IEC_INT_t IDX;
  __IEC_DWORD_t G_INSTATUS_BITSTEST1;                  // status word read in place of the bus
  __IEC_DINT_t G_INWARNING_SHORT_CUT_BITSFORUITEST2;  // warning bits 0 to 7
  PLC_REF(DT_ALARM, G_ALARM)
};

#pragma pack(pop)

// Initialisations: EN and ENO TRUE, states 0, nested blocks initialised, references bound; the TK
// block's NTKTIMEOUT 60.
void FB_LASERPOWERONTY_init__(FB_LASERPOWERONTY* data__, BOOL retain);
void FB_LASERPOWERONIPG_init__(FB_LASERPOWERONIPG* data__, BOOL retain);
void FB_LASERPOWERONNL_init__(FB_LASERPOWERONNL* data__, BOOL retain);
void FB_LASERPOWERONTK_init__(FB_LASERPOWERONTK* data__, BOOL retain);
void FB_LASERPOWERONLJ_init__(FB_LASERPOWERONLJ* data__, BOOL retain);
void FB_LASERPOWERONCONTROL_init__(FB_LASERPOWERONCONTROL* data__, BOOL retain);
void FB_LASERPOWERONTKETHERCAT_init__(FB_LASERPOWERONTKETHERCAT* data__, BOOL retain);
void FB_ETHERCATTKALARMOP_init__(FB_ETHERCATTKALARMOP* data__, BOOL retain);
void FB_ETHERCATTKWARNOP_init__(FB_ETHERCATTKWARNOP* data__, BOOL retain);

// One scan each; with EN FALSE a body only clears ENO.
void FB_LASERPOWERONTY_body__(FB_LASERPOWERONTY* data__);
void FB_LASERPOWERONIPG_body__(FB_LASERPOWERONIPG* data__);
void FB_LASERPOWERONNL_body__(FB_LASERPOWERONNL* data__);
void FB_LASERPOWERONTK_body__(FB_LASERPOWERONTK* data__);
void FB_LASERPOWERONLJ_body__(FB_LASERPOWERONLJ* data__);
void FB_LASERPOWERONCONTROL_body__(FB_LASERPOWERONCONTROL* data__);
// The EtherCAT source's words. Power level in tenths of a percent of G_NMAXPOWER (0 to 1000; 0 when
// the maximum is 0), frequency in Hz, duty in tenths of a percent, each at most 65535.
void FB_LASERPOWERONTKETHERCAT_body__(FB_LASERPOWERONTKETHERCAT* data__);
void FB_ETHERCATTKALARMOP_body__(FB_ETHERCATTKALARMOP* data__);
void FB_ETHERCATTKWARNOP_body__(FB_ETHERCATTKWARNOP* data__);
