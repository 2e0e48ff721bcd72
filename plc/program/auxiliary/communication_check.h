// The watch over the machine's links, the fourth member of the auxiliary container.
//
// FB_COMMUNICATIONCHECK, one scan:
//   - the OP input of each EtherCAT station, debounced as an off-delay of OPFILTERTIMEHMI ms, into
//     G_BCOMMUNICATIONCHECK (stations 1 to 15 every scan, 16 to 30 at the end of the scan and only
//     with 16 or more stations configured); a configured station out of OP sets the disconnect flag
//     for the exchange tables, and G_BSLAVENOPOWER after 5 s without interruption;
//   - the HMI heartbeat: once the HMI has written 54321 into NHEARTBEAT, the PLC answers 12345 at the
//     end of every NHEARTCHECKTIME s period in which the HMI wrote 54321 again; a period without it
//     disables motion (__QX0_25), raises G_BPLCPAUSE and drops the laser and gas requests; the HMI's
//     BCNCMOVEFLAG releases the motion disable;
//   - up to G_BCAPHEARTNUM devices' heartbeat counters: one standing still for 5 ms raises
//     G_BCAPHEARTALARM while G_BCAPHEARTENABLE.
#pragma once

#include <cstdint>

#include "plc/interface/POUS_lib.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"

#pragma pack(push, 4)

constexpr int PLC_SLAVE_STATIONS = 30;
constexpr int PLC_HEART_DEVICES = 3;
constexpr UINT PLC_HMI_HEARTBEAT = 54321;    // written by the HMI
constexpr UINT PLC_PLC_HEARTBEAT = 12345;    // the PLC's answer

struct FB_COMMUNICATIONCHECK {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_10MSFILTER SLAVESTATIONISOPFILTER[PLC_SLAVE_STATIONS];  // SLAVESTATIONISOPFILTER1 .. 30
  __IEC_TIME_t OPFILTERTIME;
  __IEC_INT_t NSLAVENUM;
  __IEC_BOOL_t BSLAVEDISCONNECT;
  TON TSLAVEDISCONNECT;
  __IEC_INT_t IDEVICEOPSTATE;    // 0 watching, 10 disconnect reported
  __IEC_UINT_t NHEARTBEAT;       // HMI: 54321; the PLC answers 12345
  __IEC_UINT_t NHEARTCHECKTIME;  // HMI: heartbeat period, s
  TON NHEARTTON;
  __IEC_INT_t NHEARTCASE;        // 0 idle, 5 period running, 10 answered, 30 lost
  __IEC_BOOL_t BCNCMOVEFLAG;     // HMI: release the motion disable
  R_TRIG RMOVETRIG;
  __IEC_UINT_t G_NCAPHEART[PLC_HEART_DEVICES];  // G_NCAPHEART_1 .. 3: counters of the previous scan
  TON CAPHEARTTON[PLC_HEART_DEVICES];           // CAPHEARTTON1 .. 3
  PLC_REF(BOOL, G_BISLAVESTATIONISOP[PLC_SLAVE_STATIONS])  // G_BISLAVESTATION1ISOP .. 30
  PLC_REF(LREAL, OPFILTERTIMEHMI)
  PLC_REF(INT, G_NSLAVENUMS)
  PLC_REF(ST_COMMUNICATIONCHECK, G_BCOMMUNICATIONCHECK)
  PLC_REF(BOOL, G_BSLAVENOPOWERWARNFORTABLE)
  PLC_REF(BOOL, G_BSLAVENOPOWER)
  PLC_REF(BOOL, G_BHEARTCHECKWITHHMI)
  PLC_REF(BOOL, G_BOCNCMOVEDISABLE)
  PLC_REF(BOOL, G_BPLCPAUSE)
  PLC_REF(BOOL, G_BLASERCUTTINGENABLE)
  PLC_REF(BOOL, G_BGAS_ENABLE)
  PLC_REF(INT, G_BCAPHEARTNUM)
  PLC_REF(BOOL, G_BCAPHEARTENABLE)
  PLC_REF(UINT, G_NICAPHEART[PLC_HEART_DEVICES])  // G_NICAPHEART1 .. 3
  PLC_REF(BOOL, G_BCAPHEARTALARM)
};

#pragma pack(pop)

void FB_COMMUNICATIONCHECK_init__(FB_COMMUNICATIONCHECK* data__, BOOL retain);  // NHEARTBEAT 999, NSLAVENUM 1
void FB_COMMUNICATIONCHECK_body__(FB_COMMUNICATIONCHECK* data__);
