/*
 * Turns the error ids of NC motion blocks and the error codes of their axes into numbers in the
 * alarm table. Constant tables give each axis group its base number, its axis and its blocks in
 * priority order, with byte offsets in place of typed pointers so that one loop serves blocks of
 * different types. The init function has to bind the references before the body runs. On an
 * enabled scan the body picks the groups that the machine settings call for, and run reads their
 * errors through error_id and writes them through nc_slot.
 */
#include "plc/program/alarm/nc_alarms.h"

#include <cstdint>

#include "nc/NC_Error.h"
#include "plc/program/alarm/alarm_rows.h"

namespace {

using Block = FB_NCALARMHANDLE;

// Has no general definition, so NC does not compile for a member that is not a SegmentRef.
template <class P>
struct Pointee;
template <class T>
struct Pointee<SegmentRef<T>> {
  using type = T;
};

// One motion block of a group: its NCALARMARRAY slot, where the block's pointer lies in this block,
// and where ERRORID lies in the motion block.
struct NcBlock {
  int16_t slot;
  uint16_t pointer;
  uint16_t errorid;
};
// Both offsets come from the member's declared type at compile time, because ERRORID may lie at a
// different place in each block type. The slot is given by hand and must not be used by another
// entry or as an axis_slot.
#define NC(slot, name)                              \
  NcBlock {                                         \
    slot, offsetof(Block, name),                    \
        offsetof(Pointee<decltype(Block::name)>::type, ERRORID) \
  }

// The Z group fills the array. Shorter groups leave zeroed entries at the end, so count must equal
// the number of listed blocks: a larger count would run into entries with slot 0, a smaller one
// would drop the last blocks.
constexpr int kMaxGroupBlocks = 18;
struct NcGroup {
  INT base;
  __IEC_AXIS_REF_p Block::*axis;
  // Separate from the block slots, so a block's error and the axis's own code can show together.
  int16_t axis_slot;
  int count;
  NcBlock blocks[kMaxGroupBlocks];  // in priority order
};

constexpr int16_t kRealtimeCalibrationSlot = 88;

constexpr NcGroup kZ{10000, &Block::AXIS_Z, 11, 18,
                     {NC(0, G_ZMOVEABS), NC(1, G_ZMOVEREL), NC(2, G_ZMOVEVEL), NC(3, G_ZHOME), NC(4, G_ZMOVESTOP),
                      NC(5, G_ZPOWER), NC(6, G_ZRESET), NC(7, G_ZMOVEJOG), NC(8, G_ZOVERRIDE), NC(9, G_ZFOLLOWIN),
                      NC(10, G_ZFOLLOWOUT), NC(86, FBZSELFTTUNING), NC(87, FBZAXISCAL),
                      NC(kRealtimeCalibrationSlot, FBZREALTIMECAL), NC(89, G_BZFOLLOWSMOOTH), NC(90, G_ZLEAPFROG),
                      NC(91, G_ZVIBRATIONSUPPESSION), NC(92, G_ZRESONANCESUPPORESSION)}};
constexpr NcGroup kF{10200, &Block::G_FAXIS, 19, 7,
                     {NC(12, G_FHOME), NC(13, G_FJOG), NC(14, G_FABSOLUTE), NC(15, G_FPAUSE), NC(16, G_FRESET),
                      NC(17, G_FRELATIVE), NC(18, G_FPOWER)}};
constexpr NcGroup kFlyCutMaster{
    10400, &Block::AXIS_FLYCUTMASTER, 29, 9,
    {NC(20, G_FLYCUTMASTERABS), NC(21, G_FLYCUTMASTERREL), NC(22, G_FLYCUTMASTERVEL), NC(23, G_FLYCUTMASTERHOME),
     NC(24, G_FLYCUTMASTERSTOP), NC(25, G_FLYCUTMASTERPOWER), NC(26, G_FLYCUTMASTERRESET), NC(27, G_FLYCUTMASTERJOG),
     NC(28, G_FLYCUTMASTEROVERRIDE)}};
constexpr NcGroup kFlyCutSlave{
    10600, &Block::AXIS_FLYCUTSLAVE, 41, 11,
    {NC(30, G_FLYCUTSLAVEABS), NC(31, G_FLYCUTSLAVEREL), NC(32, G_FLYCUTSLAVEVEL), NC(33, G_FLYCUTSLAVEHOME),
     NC(34, G_FLYCUTSLAVESTOP), NC(35, G_FLYCUTSLAVEPOWER), NC(36, G_FLYCUTSLAVERESET), NC(37, G_FLYCUTSLAVEJOG),
     NC(38, G_FLYCUTSLAVEOVERRIDE), NC(39, G_FLYCUTGEARINPOS), NC(40, G_FLYCUTGEAROUT)}};
constexpr NcGroup kFlyCutLoad{
    10800, &Block::AXIS_FLYCUTLOAD, 53, 11,
    {NC(42, G_FLYCUTLOADABS), NC(43, G_FLYCUTLOADREL), NC(44, G_FLYCUTLOADVEL), NC(45, G_FLYCUTLOADHOME),
     NC(46, G_FLYCUTLOADSTOP), NC(47, G_FLYCUTLOADPOWER), NC(48, G_FLYCUTLOADRESET), NC(49, G_FLYCUTLOADJOG),
     NC(50, G_FLYCUTLOADOVERRIDE), NC(51, G_FLYCUTLOADGEARIN), NC(52, G_FLYCUTLOADGEAROUT)}};
constexpr NcGroup kB{11400, &Block::G_BAXIS, 85, 10,
                     {NC(74, G_BMOVEABS), NC(75, G_BMOVEREL), NC(77, G_BHOME), NC(78, G_BSTOP), NC(79, G_BPOWER),
                      NC(80, G_BREST), NC(81, G_BJOG), NC(82, G_BOVERRIDE), NC(83, G_BGEARIN), NC(84, G_BGEAROUT)}};
constexpr NcGroup kExchangeTable{
    11000, &Block::G_SWITCHAXIS, 63, 8,
    {NC(54, G_SWITCHAXIS_ABS), NC(55, G_SWITCHAXIS_REL), NC(56, G_SWITCHAXIS_VEL), NC(57, G_SWITCHAXIS_HOME),
     NC(58, G_SWITCHAXIS_STOP), NC(59, G_SWITCHAXIS_POWER), NC(61, G_SWITCHAXIS_JOG), NC(62, G_SWITCHAXIS_OVERRIDE)}};
constexpr NcGroup kSwing{
    11200, &Block::G_SWINGAXIS, 73, 8,
    {NC(64, G_SWINGAXIS_ABS), NC(65, G_SWINGAXIS_REL), NC(66, G_SWINGAXIS_VEL), NC(67, G_SWINGAXIS_HOME),
     NC(68, G_SWINGAXIS_STOP), NC(69, G_SWINGAXIS_POWER), NC(71, G_SWINGAXIS_JOG), NC(72, G_SWINGAXIS_OVERRIDE)}};

// The error id of an instance, through its reference: the id's own cell is bounded like any
// reference (an offset that wraps reads nothing).
USINT error_id(const Block* data__, const NcBlock& b) {
  // Only the offset is used from this view, so the byte type stands in for each block type as long
  // as SegmentRef has the same layout for all of them.
  const auto& ref = *reinterpret_cast<const SegmentRef<uint8_t>*>(reinterpret_cast<const uint8_t*>(data__) + b.pointer);
  // In 32 bits 0xFFFFFFF0 plus 0x20 wraps to 0x10, which is below the start; the result is then 0,
  // which run takes as no error.
  const uint32_t at = ref.offset + b.errorid;
  if (at < ref.offset) return 0;
  return SegmentRef<IecCell<USINT>>{at}.get()->value;
}

// The alarm number into its slot, saturated to the INT range: a number beyond it still shows.
void nc_slot(Block* data__, int slot, int64_t number) {
  // If the table may not be written, the number is dropped for this scan; an error that still
  // stands is tried again on the next one.
  if (plc_ref_writable(data__->G_ALARM, __GET_GLOBALFLAGS_G_ALARM()))
    data__->G_ALARM.value->NCALARMARRAY[slot] = plc_saturate_int(number);
}

void run(Block* data__, const NcGroup& g) {
  for (int i = 0; i < g.count; ++i) {
    const NcBlock& b = g.blocks[i];
    const USINT id = error_id(data__, b);
    // Goes on to the next block, so an aborted command high in the list does not hide a real error
    // below it.
    if (id == 0 || id == MC_ERROR_COMMANDABORT) continue;
    // The real-time calibration's body-capacitance error is no alarm while debugging.
    if (&g == &kZ && b.slot == kRealtimeCalibrationSlot && id == MC_ERROR_RTCALI_BODY_DCAP_TOO_LARGE &&
        PLC_GLOBAL(G_BDEBUGMODE)) {
      // The break that follows still ends the search, so in this scan the Z blocks listed after
      // the calibration, slots 89 to 92, are not looked at.
      plc_set_member(data__->REALTIMENULL, id);
      break;
    }
    // At most 11400 + 255 = 11655, so a block's number fits an INT without saturation.
    nc_slot(data__, b.slot, g.base + id);
    break;
  }
  // Read whether or not a block reported. Negative codes, 0 and 1 raise nothing; code 2 on Z puts
  // 10002 into slot 11.
  const int32_t code = (data__->*g.axis).value->NCTOPLC.ERRORCODE;
  // The code is the kernel's mirror of any value: the sum in 64 bits, saturated into the slot.
  if (code >= 2 && code != MC_ERROR_COMMANDABORT) nc_slot(data__, g.axis_slot, int64_t{g.base} + code);
}

}  // namespace

void FB_NCALARMHANDLE_init__(FB_NCALARMHANDLE* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BDRIVEERROR, 0, retain);
  plc_init_member(data__->NSLAVENUM, 1, retain);
  plc_init_member(data__->REALTIMENULL, 0, retain);
  plc_bind_alarm_handle_head(data__, retain);
// Both macros expand over the list that also declares the members, so a member added to that list
// is bound here too.
#define BIND_REF(T, name) PLC_BIND_GLOBAL(name, retain);
#define BIND_PTR(T, name) data__->name = SegmentRef<T>::of(__GET_GLOBAL_##name());
  PLC_NC_ALARM_TAIL(BIND_REF, BIND_PTR)
#undef BIND_REF
#undef BIND_PTR
  plc_set_alarm_handle_axes(data__);
}

void FB_NCALARMHANDLE_body__(FB_NCALARMHANDLE* data__) {
  if (!plc_block_runs(data__)) return;
  // The groups share no slot, so the order of these calls does not change the table. A group that
  // is skipped keeps the numbers it wrote earlier.
  run(data__, kZ);
  if (PLC_GLOBAL(G_NFAXISCONTROLTYPE) == 2) run(data__, kF);
  // The slave group needs G_DFLYCUTTYPE 0 and the B group needs 1, so at most one of the two runs
  // in a scan.
  if (PLC_GLOBAL(G_NMACHINETYPE) == 1) {
    run(data__, kFlyCutMaster);
    if (PLC_GLOBAL(G_DFLYCUTTYPE) == 0 && PLC_GLOBAL(G_BFLYCUTSLAVEAXISOPEN)) run(data__, kFlyCutSlave);
    run(data__, kFlyCutLoad);
    if (PLC_GLOBAL(G_DFLYCUTTYPE) == 1 && PLC_GLOBAL(G_BAXISOPEN)) run(data__, kB);
  }
  if (PLC_GLOBAL(G_TABLE_MODLE) == 3) run(data__, kExchangeTable);
  if (PLC_GLOBAL(G_BSWINGAXISOPEN)) run(data__, kSwing);
}
