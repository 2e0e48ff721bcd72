// The exchange-table supervisor and the table-type dispatcher (tables HE, ME, DE, AE and the table
// switched by an outside controller; the two-motor table has its own top block).
//
//   FB_SWITCHBOARDLISTEN   main scan, instance SWITCHBOARDLISTEN: input conditioning, request output
//                          and panel status, exchange permission, table enable, first boot, exchange
//                          preparation (Z lifted, XY at the unloading position), table-not-in-place
//                          alarm, safety door, reset; hands the latched request to the dispatcher
//   FB_SWITCHBOARDCONTROL  selects the case of the configured type and runs its automatic or manual
//                          block; manual mode, machine lock, mode lamp and the two position lamps
//
// The HMI reads SWITCHBOARDVIEW, the first member behind EN and ENO, from the segment.
#pragma once

#include "plc/program/table/ae_table.h"
#include "plc/program/table/cylinders.h"
#include "plc/program/table/he_table.h"
#include "plc/program/table/lift_tables.h"

#pragma pack(push, 4)

// Signal view of the table for the HMI.
struct ST_SWITCHBOARDSIGNAL {
  // The INT takes bytes 0 and 1 and the BOOLs follow one byte apiece from byte 2, so the record
  // has no padding. The reader goes by position: inserting or moving a member shifts the ones
  // after it without changing their names.
  INT NSWITCHCASEID;
  BOOL BSWITCHESTOP;
  BOOL BSWITCHSTOP;
  BOOL BSWITCHTABLELOCK;
  BOOL BFORWARDINPLACE;
  BOOL BBACKOFFINPLACE;
  BOOL BFORWARDOUTPUT;
  BOOL BBACKOFFOUTPUT;
  BOOL BFORWARDSLOWSPEED;
  BOOL BBACKOFFSLOWSPEED;
  // Loose and tight are reported as separate signals for the upper and the lower side. While a
  // clamp is between its ends both can be FALSE, so one must not be derived by negating the other.
  BOOL BLOOSEINPLACEUP;
  BOOL BTIGHTINPLACEUP;
  BOOL BLOOSEINPLACEDOWN;
  BOOL BTIGHTINPLACEDOWN;
  BOOL BBLOTLOOSEUP_PX;
  BOOL BBLOTTIGHTUP_PX;
  BOOL BBLOTLOOSEDOWN_PX;
  BOOL BBLOTTIGHTDOWN_PX;
  BOOL BPUMENABLEOUTPUT;
  BOOL BRISEINPLACE_DJ_YY;
  BOOL BDROPINPLACE_DJ_YY;
  BOOL BRISEOUTPUT_DJ_YY;
  BOOL BDROPOUTPUT_DJ_YY;
  BOOL BCYLINDEROUTPUT_A;
  BOOL BCYLINDEROUTPUT_B;
  BOOL BUPCYLINDEROUTPOT_A;
  BOOL BUPCYLINDEROUTPOT_B;
  BOOL BDOWNCYLINDEROUTPUT_A;
  BOOL BDOWNCYLINDEROUTPUT_B;
  BOOL BUPBOLT_A;
  BOOL BUPBOLT_B;
  BOOL BDOWNBOLT_A;
  BOOL BDOWNBOLT_B;
  BOOL BUPTABLECHECK;
  BOOL BDOWNTABLECHECK;
  BOOL BTABLEHIGHSPEED;
  BOOL BTABLESLOWSPEED;
  BOOL BFRONTBACKMOTOR;
  // The flags byte of the enclosing cell comes right after this member, at 968,492 + 40 = 968,532.
  // One more BOOL would round the record up to 42 bytes and move the flags to 968,534, so the
  // layout checks have to change together with the reader.
  BOOL BUPDOWNMOTOR;
};
// The cell is the record followed by one flags byte for the whole of it; the 38 signals have no
// flags of their own.
typedef IecCell<ST_SWITCHBOARDSIGNAL> __IEC_ST_SWITCHBOARDSIGNAL_t;
// One INT and 38 BOOLs give 2 + 38 = 40 bytes, with the last BOOL at 2 + 37 = 39. The check
// catches a member added, removed or widened, but two BOOLs that change places still pass it, so
// the order has to be kept by hand.
static_assert(sizeof(ST_SWITCHBOARDSIGNAL) == 40 && offsetof(ST_SWITCHBOARDSIGNAL, BUPDOWNMOTOR) == 39,
              "the view record the HMI reads");

// The supervisor holds this block by value as FBSWITCHBOARDCONTROL, so its size counts against the
// supervisor's fixed room. A member added here moves the supervisor's members behind it and
// shortens the reserve at the end, but leaves the HMI's record where it is, as that one lies in
// front.
struct FB_SWITCHBOARDCONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t BTABLE_F;  // latched requests from the supervisor
  __IEC_BOOL_t BTABLE_R;
  __IEC_BOOL_t BTABLEEXCHANGE;
  __IEC_BOOL_t BTABLE_U;
  __IEC_BOOL_t BTABLE_D;
  // The blocks of the different table types lie side by side by value, not in a union. What a
  // block has stored therefore stays as it was while another type is selected, and is still there
  // when its own type is chosen again.
  FB_HEXTABLE_MANUAL HEXTABLE_MANUAL;
  FB_HEXTABLE_AUTO HEXTABLE_AUTO;
  FB_DEXTABLE_MANUAL DEXTABLE_MANUAL;
  FB_DEXTABLE_AUTO DEXTABLE_AUTO;
  FB_MEXTABLE_AUTO MEXTABLE_AUTO;
  FB_MEXTABLE_MANUAL MEXTABLE_MANUAL;
  __IEC_ST_SWITCHBOARDSIGNAL_t SWITCHBOARDVIEW;  // declared, not written
  __IEC_BOOL_t BSWITCHMANUL;
  // Q of an R_TRIG is TRUE for the one call in which CLK goes from FALSE to TRUE. A request held
  // for 500 scans thus counts once, and the detector has to be called with CLK FALSE before it can
  // fire again. A detector that is not called misses the release in between.
  R_TRIG R_TABLE_F;
  R_TRIG R_TABLE_R;
  R_TRIG R_TABLE_C;
  R_TRIG R_TABLE_U;
  R_TRIG R_TABLE_D;
  // A TP keeps Q TRUE for its preset time once IN has risen, even if IN drops earlier, and a
  // further edge during the pulse does not prolong it. The time is evaluated when the block is
  // called, so a lamp driven by it stands still in scans that skip the call.
  TP TP_LAMP;
  TP TP_LAMP1;
  R_TRIG R_TRIGER1;
  // A reference holds the address of a global, not a copy, and has to be bound before the first
  // access. The member must carry the global's exact name: TABLE_SIGNAL and TABLE_WORD build both
  // the member access and the __GET_GLOBALFLAGS_ accessor from it, and the store uses those flags
  // to leave a forced value alone.
  PLC_REF(BOOL, G_BSWITCHTABLEOPEN)
  PLC_REF(INT, G_TABLE_MODLE)
  PLC_REF(INT, G_BOTABLECNOTROLSTATE)
  PLC_REF(BOOL, G_BCONTROLPANELEMERGENCYSTOP)
  PLC_REF(BOOL, G_BOEMERGENCYSTOPOUT)
  PLC_REF(BOOL, G_BTABLEEMERG)
  PLC_REF(DINT, G_NSWITCHMODECHANGEDUSEDHMI)
  PLC_REF(BOOL, G_BSWITCHJOGMODECMD)
  PLC_REF(BOOL, G_BUSENOLOCKSWITCH)
  PLC_REF(BOOL, G_BTABLESWITCH)
  PLC_REF(BOOL, G_BOMACHINELOCK)
  PLC_REF(INT, G_TABLE_STATE)
  PLC_REF(DT_ALARM, G_ALARM)
  PLC_REF(BOOL, G_BTABLENOINPLACESENSOR_ALRAM)
  PLC_REF(BOOL, G_BOSWITCHBOARDMANULLIGHT)
  PLC_REF(BOOL, G_BPLCRESETBUFFER)
  PLC_REF(BOOL, G_BTABLEF_INPLACE)
  PLC_REF(BOOL, G_BTABLER_INPLACE)
  PLC_REF(BOOL, G_BSWITCHINFORWARD)
  PLC_REF(BOOL, G_BSWITCHINBACK)
  PLC_REF(BOOL, G_BOSWITCHFORWARDSTATELAMP)
  PLC_REF(BOOL, G_BOSWITCHBACKSTATELAMP)
  // The AE case: its two blocks, each followed by the switch-axis container.
  FB_AEXTABLE_MANUAL AEXTABLE_MANUAL;
  // A separate instance from the supervisor's FBSWITCHAXISLISTEN. The type is the same, but what
  // one of them stores in its members is not seen by the other.
  FB_SWITCHAXISLISTEN FBSWITCHBOARDAXIS;
  // The AE test shows a forward exchange with Z starting low: G_TABLE_STATE stays 0 until Z
  // reaches G_FLIFTCOORD - 1.0, passes 130 with cylinders and bolts open and 212 at fast speed,
  // waits about 1 s in 220 and returns to 0 with everything locked. A table stop during travel
  // also brings the state to 0, but leaves the carrier where it came to rest.
  FB_AEXTABLE_AUTO AEXTABLE_AUTO;
};

// The members are a macro because they are expanded twice, once to measure them and once in the
// real block. EN and ENO are two bytes each, value and flags, which puts SWITCHBOARDVIEW at offset
// 4; nothing may be inserted before it. Lines are joined by the backslash before comments are
// removed, so a note inside the list needs the block form, as a line comment would swallow the
// members after it. The reference lists may be defined further down, since they are expanded where
// the structs use them.
#define PLC_SWITCHBOARDLISTEN_MEMBERS                \
  __IEC_BOOL_t EN;                                   \
  __IEC_BOOL_t ENO;                                  \
  __IEC_ST_SWITCHBOARDSIGNAL_t SWITCHBOARDVIEW;      \
  FB_SWITCHBOARDCONTROL FBSWITCHBOARDCONTROL;        \
  __IEC_BOOL_t BSWITCHFORWARDSTATUSTOHMI;            \
  __IEC_BOOL_t BSWITCHBACKWARDSTATUSTOHMI;           \
  __IEC_BOOL_t BSWITCHUPSTATUSTOHMI;                 \
  __IEC_BOOL_t BSWITCHDOWNSTATUSTOHMI;               \
  __IEC_BOOL_t BSWITCHONEKEYCHANGESTATUSTOHMI;       \
  R_TRIG RTZLIFTFROMTABLEEXCHANGE;                   \
  __IEC_BOOL_t BTABLE_F1;                            \
  __IEC_BOOL_t BTABLE_R1;                            \
  __IEC_BOOL_t BTABLEEXCHANGE1;                      \
  __IEC_BOOL_t BTABLE_U1;                            \
  __IEC_BOOL_t BTABLE_D1;                            \
  __IEC_BOOL_t BTABLESTOP;                           \
  FB_SWITCHFIRSTBOOT FBSWITCHFIRSTBOOT;              \
  __IEC_INT_t ITABLEFIRSTSTATE;                      \
  R_TRIG RTABLEFIRSTSTATERTRIG;                      \
  TON TON1;                                          \
  R_TRIG R_TRIGGER_ENABLE;                           \
  R_TRIG R_TRIGGER_SWITCHBUTTON;                     \
  F_TRIG F_TRIGGER_SWITCHDONE;                       \
  F_TRIG F_TRIGGER_SWITCHDONE1;                      \
  F_TRIG F_TRIGGER_SWITCHDONE2;                      \
  F_TRIG F_TRIGGER_SWITCHDONE3;                      \
  TP TP_ENABLERESET;                                 \
  FB_10MSFILTER TON_FILTER2;                         \
  FB_10MSFILTER TON_FILTER3;                         \
  __IEC_INT_t NSWITCHSTATE;                          \
  R_TRIG R_TRIGGERMANNUAL;                           \
  F_TRIG F_TRIGGERMANNUAL;                           \
  FB_SWITCHAXISLISTEN FBSWITCHAXISLISTEN;            \
  PLC_SWITCHBOARDLISTEN_REFS                         \
  /* the dispatcher's case of the last scan, 0 when it did not run */ \
  __IEC_INT_t NRUNCASE;

// Globals the supervisor reads or writes.
#define PLC_SWITCHBOARDLISTEN_REFS                      \
  PLC_REF(BOOL, G_BSWITCHTABLEOPEN)                     \
  PLC_REF(INT, G_TABLE_MODLE)                           \
  PLC_REF(BOOL, G_BPLCSTARTBUFFER)                      \
  PLC_REF(BOOL, G_BPLCPAUSEBUFFER)                      \
  PLC_REF(BOOL, G_BPLCRESETBUFFER)                      \
  PLC_REF(BOOL, G_BTABLEMOVEFORBID)                     \
  PLC_REF(LREAL, G_BBOLTIDELAYTIME)                     \
  PLC_REF(TIME, G_BBOLTIDELAYTIME1)                     \
  PLC_REF(LREAL, G_BCYLINDERDELAYTIME)                  \
  PLC_REF(TIME, G_BCYLINDERDELAYTIME1)                  \
  PLC_SWITCHBOARD_INPUT_REFS                            \
  PLC_REF(BOOL, G_BITABLEEXCHANGEFORROBOT)              \
  PLC_REF(BOOL, G_BITABLEEXCHANGEONLYROBOTCONTROL)      \
  PLC_REF(TIME, G_NFILTERTIME)                          \
  PLC_REF(BOOL, G_BITABLEENABLE)                        \
  PLC_REF(BOOL, G_BTABLEENABLELOGIC)                    \
  PLC_REF(BOOL, G_BTABLEENABLE)                         \
  PLC_REF(BOOL, G_BISWITCHTSAFEDOORINPLACE)             \
  PLC_REF(BOOL, G_BSWITCHTSAFEDOORINPLACELOGIC)         \
  PLC_REF(BOOL, G_BSWITCHTSAFEDOORINPLACE)              \
  PLC_REF(BOOL, G_BOMACHINELOCK)                        \
  PLC_REF(BOOL, G_BOTABLE_F)                            \
  PLC_REF(BOOL, G_BOTABLE_R)                            \
  PLC_REF(BOOL, G_BOTABLE_U)                            \
  PLC_REF(BOOL, G_BOTABLE_D)                            \
  PLC_REF(BOOL, G_BOTABLE_HS)                           \
  PLC_REF(BOOL, G_BOTABLE_LS)                           \
  PLC_REF(BOOL, G_BOPUMENABLE)                          \
  PLC_REF(BOOL, G_BOFRONTBACKMOTOR)                     \
  PLC_REF(BOOL, G_BOUPDOWNMOTOR)                        \
  PLC_REF(BOOL, G_BOCYLINDER_A)                         \
  PLC_REF(BOOL, G_BOCYLINDER_B)                         \
  PLC_REF(BOOL, G_BOUPCYLINDER_A)                       \
  PLC_REF(BOOL, G_BOUPCYLINDER_B)                       \
  PLC_REF(BOOL, G_BODOWNCYLINDER_A)                     \
  PLC_REF(BOOL, G_BODOWNCYLINDER_B)                     \
  PLC_REF(BOOL, G_BOUPBOLT_A)                           \
  PLC_REF(BOOL, G_BOUPBOLT_B)                           \
  PLC_REF(BOOL, G_BODOWNBOLT_A)                         \
  PLC_REF(BOOL, G_BODOWNBOLT_B)                         \
  PLC_REF(INT, G_TABLE_STATE)                           \
  PLC_REF(INT, G_BOHETABLE_STATE)                       \
  PLC_REF(INT, G_BODETABLE_STATE)                       \
  PLC_REF(INT, G_BOMETABLE_STATE)                       \
  PLC_REF(BOOL, G_BHMISHOWN)                            \
  PLC_REF(DT_ALARM, G_ALARM)                            \
  PLC_REF(BOOL, G_BSLAVENOPOWERWARNFORTABLE)            \
  PLC_REF(BOOL, G_BOTABLEENABLE)                        \
  PLC_REF(BOOL, G_BOTABLEENBLERESET)                    \
  PLC_REF(BOOL, G_BOSWITCHREQ)                          \
  PLC_REF(BOOL, G_BSWITCHFORWARDCMD)                    \
  PLC_REF(BOOL, G_BSWITCHBACKWARDCMD)                   \
  PLC_REF(BOOL, G_BSWITCHUPCMD)                         \
  PLC_REF(BOOL, G_BSWITCHDOWNCMD)                       \
  PLC_REF(BOOL, G_BSWITCHONEKEYCHANGECMD)               \
  PLC_REF(LREAL, G_FIXYCURRENTSPEED)                    \
  PLC_REF(LREAL, G_FZVELOCITYFB)                        \
  PLC_REF(LREAL, G_FZCOORDINATE)                        \
  PLC_REF(LREAL, G_FLIFTCOORD)                          \
  PLC_REF(BOOL, G_BZHOMEDONE)                           \
  PLC_REF(AXIS_REF, AXIS_Z)                             \
  PLC_REF(BOOL, G_BIEXTSWITCHREQ)                       \
  PLC_REF(BOOL, G_BIEXTSWITCHING)                       \
  PLC_REF(BOOL, G_BOEXCHANGEPERMIS)                     \
  PLC_REF(BOOL, SWITCHBOARDALARM)                       \
  PLC_REF(BOOL, SWITCHBOARDALARM3)                      \
  PLC_REF(BOOL, G_BSWITCHING)                           \
  PLC_REF(BOOL, G_BUSEHMITABLEENABLE_CMD)               \
  PLC_REF(BOOL, G_BTABLEENABLE_CMD)                     \
  PLC_REF(BOOL, G_BTABLERESET_CMD)                      \
  PLC_REF(BOOL, G_BOEMERGENCYSTOPOUT)                   \
  PLC_REF(BOOL, G_BTOUCHPANEL)                          \
  PLC_REF(BOOL, G_BXYBACKLOADPOSSTATUSTOHMI)            \
  PLC_REF(BOOL, G_BXYBACKLOADPOSDONESTATUSTOPLC)        \
  PLC_REF(BOOL, G_BXYBACKLOADPOSCHECK)                  \
  PLC_REF(BOOL, G_BTABLESTOP_HMI)                       \
  PLC_REF(BOOL, G_BHMISTART_UP)                         \
  PLC_REF(BOOL, G_BHEARTCHECKWITHHMI)                   \
  PLC_REF(BOOL, G_BUSETABLEENABLE)                      \
  PLC_REF(BOOL, G_BOSWITCHBOARDMANULLIGHT)              \
  PLC_REF(BOOL, G_BOSWITCHBACKLOADDONE)                 \
  PLC_REF(BOOL, G_TABLE_C)                              \
  PLC_REF(BOOL, G_BSWITCHBTNKEPTPRESSALARM)             \
  PLC_REF(BOOL, G_BZLIFTINGEXECUTE)                     \
  PLC_REF(BOOL, G_BZLIFTOPENTSAFEDOOR)                  \
  PLC_REF(BOOL, G_BSWITCHTSAFEDOORCLOSECTRL)            \
  PLC_REF(INT, G_NLOWWAITALARM)                         \
  PLC_REF(BOOL, G_BUSESWITCHTSAFEDOOR)                  \
  PLC_REF(BOOL, G_BOSWITCHTSAFEDOORPOEN)                \
  PLC_REF(BOOL, G_BOSWITCHTSAFEDOORCLOSE)               \
  PLC_REF(BOOL, G_BSWITCHTSAFEDOORMOVEDONE)             \
  PLC_REF(BOOL, G_BCYLINDERUPOPEN_HMI)                  \
  PLC_REF(BOOL, G_BCYLINDERUPLOCK_HMI)                  \
  PLC_REF(BOOL, G_BCYLINDERDOWNOPEN_HMI)                \
  PLC_REF(BOOL, G_BCYLINDERDOWNLOCK_HMI)                \
  PLC_REF(BOOL, G_BUPBOLTCLAMP_HMI)                     \
  PLC_REF(BOOL, G_BUPBOLTLOOSE_HMI)                     \
  PLC_REF(BOOL, G_BDOWNBOLTCLAMP_HMI)                   \
  PLC_REF(BOOL, G_BDOWNBOLTLOOSE_HMI)                   \
  PLC_REF(BOOL, G_BCYLINDEROPEN_HMI)                    \
  PLC_REF(BOOL, G_BCYLINDERLOCK_HMI)                    \
  PLC_REF(LREAL, G_DCURMODE)                            \
  PLC_REF(BOOL, G_BOHIGHTTABLEBRAKE)                    \
  PLC_REF(INT, G_NAETABLE_STATE)                        \
  PLC_REF(BOOL, G_BSWITCHINFORWARD)                     \
  PLC_REF(BOOL, G_BSWITCHINBACK)

// The conditioned inputs (raw input, polarity, conditioned global), in the order they are taken;
// the exchange button stands apart, as its raw input may be the robot's.
#define PLC_SWITCHBOARD_INPUTS(X)                                                     \
  X(G_BIUPBOLTCLAMP, G_BUPBOLTCLAMPLOGIC, G_BUPBOLTCLAMP)                             \
  X(G_BIUPBOLTLOOSE, G_BUPBOLTLOOSELOGIC, G_BUPBOLTLOOSE)                             \
  X(G_BIDOWNBOLTCLAMP, G_BDOWNBOLTCLAMPLOGIC, G_BDOWNBOLTCLAMP)                       \
  X(G_BIDOWNBOLTLOOSE, G_BDOWNBOLTLOOSELOGIC, G_BDOWNBOLTLOOSE)                       \
  X(G_BICYLINDEROPEN, G_BCYLINDEROPENLOGIC, G_BCYLINDEROPEN)                          \
  X(G_BICYLINDERLOCK, G_BCYLINDERLOCKLOGIC, G_BCYLINDERLOCK)                          \
  X(G_BICYLINDERUPOPEN, G_BCYLINDERUPOPENLOGIC, G_BCYLINDERUPOPEN)                    \
  X(G_BICYLINDERUPLOCK, G_BCYLINDERUPLOCKLOGIC, G_BCYLINDERUPLOCK)                    \
  X(G_BICYLINDERDOWNOPEN, G_BCYLINDERDOWNOPENLOGIC, G_BCYLINDERDOWNOPEN)              \
  X(G_BICYLINDERDOWNLOCK, G_BCYLINDERDOWNLOCKLOGIC, G_BCYLINDERDOWNLOCK)              \
  X(G_BITABLEEMERG, G_BTABLEEMERGLOGIC, G_BTABLEEMERG)                                \
  X(G_BITABLESTOP, G_BTABLESTOPLOGIC, G_BTABLESTOP)                                   \
  X(G_BITABLE_F, G_BTABLE_F_LOGIC, G_BTABLE_F)                                        \
  X(G_BITABLE_R, G_BTABLE_R_LOGIC, G_BTABLE_R)                                        \
  X(G_BITABLE_U, G_BTABLE_U_LOGIC, G_BTABLE_U)                                        \
  X(G_BITABLE_D, G_BTABLE_D_LOGIC, G_BTABLE_D)                                        \
  X(G_BITABLEEXCHANGE, G_BTABLEEXCHANGE_LOGIC, G_BTABLEEXCHANGE)                      \
  X(G_BITABLESWITCH, G_BTABLESWITCHLOGIC, G_BTABLESWITCH)                             \
  X(G_BITABLE1SLOW, G_BTABLE1SLOWLOGIC, G_BTABLE1SLOW)                                \
  X(G_BITABLE2SLOW, G_BTABLE2SLOWLOGIC, G_BTABLE2SLOW)                                \
  X(G_BIUPTABLE_CHECK, G_BUPTABLE_CHECKLOGIC, G_BUPTABLE_CHECK)                       \
  X(G_BIDOWNTABLE_CHECK, G_BDOWNTABLE_CHECKLOGIC, G_BDOWNTABLE_CHECK)                 \
  X(G_BITABLEF_INPLACE, G_BTABLEF_INPLACELOGIC, G_BTABLEF_INPLACE)                    \
  X(G_BITABLER_INPLACE, G_BTABLER_INPLACELOGIC, G_BTABLER_INPLACE)                    \
  X(G_BITABLEUPINPLACE, G_BTABLEUPINPLACELOGIC, G_BTABLEUPINPLACE)                    \
  X(G_BITABLEDOWNINPLACE, G_BTABLEDOWNINPLACELOGIC, G_BTABLEDOWNINPLACE)

// Turns one input row into its three references. The same rows can be walked with another macro,
// so declaration and conditioning cannot drift apart. By table_polarity the result is raw ==
// polarity: raw 1 with polarity 1 gives TRUE, raw 1 with polarity 0 gives FALSE, and raw 0 with
// polarity 0 gives TRUE. A polarity left at 0 therefore makes an idle low input read as active.
#define PLC_SWITCHBOARD_INPUT_REF(raw, polarity, out) \
  PLC_REF(BOOL, raw)                                  \
  PLC_REF(BOOL, polarity)                             \
  PLC_REF(BOOL, out)
// The 26 rows give 78 references. A global named in a row must not be listed again in
// PLC_SWITCHBOARDLISTEN_REFS, because a struct cannot have two members of one name.
#define PLC_SWITCHBOARD_INPUT_REFS PLC_SWITCHBOARD_INPUTS(PLC_SWITCHBOARD_INPUT_REF)

// Exists for its sizeof: a struct cannot ask for its own size while it is being defined, so the
// same members are measured here first.
struct FB_SWITCHBOARDLISTEN_USED {
  PLC_SWITCHBOARDLISTEN_MEMBERS
};

// The room of the instance in the main program: it ends before CUTTINGLISTEN.
constexpr uint32_t PLC_SWITCHBOARDLISTEN_BYTES = 975252 - 953736;

// RESERVED fills the block up to 975,252 - 953,736 = 21,516 bytes, so a new member takes its bytes
// from the reserve and the blocks behind keep their addresses. If the members outgrow the room,
// the unsigned difference wraps to a huge array size and the build stops.
struct FB_SWITCHBOARDLISTEN {
  PLC_SWITCHBOARDLISTEN_MEMBERS
  uint8_t RESERVED[PLC_SWITCHBOARDLISTEN_BYTES - sizeof(FB_SWITCHBOARDLISTEN_USED)];
};

#pragma pack(pop)

// The view at segment byte 968,492 and its flags byte at 968,532; the instance at 968,488.
static_assert(offsetof(FB_SWITCHBOARDLISTEN, SWITCHBOARDVIEW) == 968492 - 968488 &&
                  offsetof(FB_SWITCHBOARDLISTEN, SWITCHBOARDVIEW.flags) == 968532 - 968488,
              "the view record where the HMI reads it");
// The 4-byte packing caps the alignment of LREALs and pointers, which is where alignof 4 comes
// from. The reserve may start inside the tail padding of the measured struct; as 21,516 is a
// multiple of 4, rounding the size up still ends exactly there.
static_assert(sizeof(FB_SWITCHBOARDLISTEN) == PLC_SWITCHBOARDLISTEN_BYTES && alignof(FB_SWITCHBOARDLISTEN) == 4,
              "the supervisor fills its room in the main program");

PLC_DECLARE_BLOCK(FB_SWITCHBOARDCONTROL)
PLC_DECLARE_BLOCK(FB_SWITCHBOARDLISTEN)

// The dispatcher's cases: table type, the case number written to G_BOTABLECNOTROLSTATE, and the
// automatic block (with its one-scan request flags) and manual block. A type without blocks selects
// its case and runs nothing.
struct TableRequests {
  // These are independent flags, so the type itself does not rule out two being true in one scan;
  // the order in which a block tests them decides.
  bool forward, back, exchange, up, down;
};
struct TableCase {
  // Matched against the configured table type; the AE table, for example, is type 3 in
  // G_TABLE_MODLE.
  INT type;
  // Kept apart from the type, so the two numbers need not agree. NRUNCASE uses 0 for a scan in
  // which the dispatcher did not run, so a row with case number 0 could not be told from that.
  INT case_id;
  // A plain function pointer carries no state; whatever has to last until the next scan belongs in
  // the dispatcher instance passed in.
  void (*automatic)(FB_SWITCHBOARDCONTROL*, const TableRequests&);
  // Gets no one-scan requests, because manual motion depends on commands being held. Under
  // table_hold_to_run, pressing back while forward runs first returns the state to 0 and rearms
  // the edge; in the next scan the press counts as new and back starts from idle. Letting go
  // returns the state to 0 as well.
  void (*manual)(FB_SWITCHBOARDCONTROL*);
};
