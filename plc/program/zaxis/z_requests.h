// The Z axis's request/reply table: the globals through which other blocks (the cutting process,
// the techniques, the M-code handler, the HMI) command the Z axis, and the elements of M that the
// Z blocks acknowledge.
//
// A requester sets the parameters, then the request flag; the Z block acts on the flag's level or
// rising edge (as noted per row), clears its replies on acceptance and sets them when the motion is
// done. Each list is X(type, global), the type being the global's type in the global table; a
// block binds a reference IecRef<type> named like the global (PLC_BIND_GLOBAL, global_refs.h).
#pragma once

#include "plc/runtime/iec_types.h"

// clang-format off
// Follow-in (level, in follow state 0; the request is cleared on acceptance). Replies: done flag and
// its located output QX0_2; M109 acknowledged.
#define ZAXIS_FOLLOW_IN_REFS(X) \
  X(BOOL, G_BZFOLLOWEXECUTE) X(LREAL, G_FZFOLLOWHEIGHT) X(BOOL, G_BZFOLLOWDONE) X(BOOL, G_BOZFOLLOWDONE) \
  X(BOOL, G_BZFOLLOWWARNING)
// Follow-out (level, cleared in the same scan). Replies: done flag and its located output QX0_3;
// M110 acknowledged.
#define ZAXIS_FOLLOW_OUT_REFS(X) \
  X(BOOL, G_BZFOLLOWCLOSE) X(BOOL, G_BZFOLLOWOUTDONE) X(BOOL, G_BOZFOLLOWOUTDONE)
// Leapfrog (rising edge, cleared at the edge). Pierce time in ms.
#define ZAXIS_LEAPFROG_REFS(X) \
  X(BOOL, G_BZLEAPFORGENABLE) X(LREAL, G_FZLEAPHEIGHT) X(LREAL, G_FZLEAPUPHEIGHT) X(LREAL, G_FZLEAPDOWNHEIGHT) \
  X(LREAL, G_FZLEAPPIERCETIME) X(LREAL, G_FZLEAPCUTHEIGHT) X(LREAL, G_FZLEAPTIME_REM) \
  X(LREAL, G_DIMOTIONDISTANCE) X(BOOL, G_BZLEAPDONE) X(BOOL, G_BZLEAPFROGPIERCESTART) \
  X(BOOL, G_BZLEAPFORGDONE) X(DINT, G_NZLEAPSTATE)
// Smooth follow-in (rising edge, cleared at the edge). Pierce time in ms.
#define ZAXIS_FOLLOW_SMOOTH_REFS(X) \
  X(BOOL, G_BZFOLLOWSMOOTHEXECUTE) X(LREAL, G_BZFOLLOWSMOOTHPIERCEHT) X(LREAL, G_BZFOLLOWSMOOTHPIERCETIME) \
  X(LREAL, G_BZFOLLOWSMOOTHCUTHT) X(BOOL, G_BZFOLLOWSMOOTHPIERCESTART) X(BOOL, G_BZFOLLOWSMOOTHPIERCEEND)
// Relative move: the process request (rising edge, not cleared by Z) and the M111 request (rising
// edge, cleared). Reply G_BZRELDONE.
#define ZAXIS_RELATIVE_REFS(X) \
  X(BOOL, G_BZRELEXECUTE) X(LREAL, G_FZRELDISTANCE) X(LREAL, G_FZRELVELOCITY) X(BOOL, G_BZRELDONE) \
  X(BOOL, G_BZAXISRELMOVEM) X(LREAL, G_DZAXISRELMOVEDISM) X(LREAL, G_DZAXISRELMOVEVELM)
// Absolute move: the process request (rising edge, not cleared by Z) and the M112 request (rising
// edge, cleared). Replies G_BZABSDONE and its located output QX0_0.
#define ZAXIS_ABSOLUTE_REFS(X) \
  X(BOOL, G_BZABSEXECUTE) X(LREAL, G_FZABSPOSITION) X(LREAL, G_FZABSVELOCITY) X(BOOL, G_BZABSDONE) \
  X(BOOL, G_BOZABSDONE) X(BOOL, G_BZAXISABSMOVEM) X(LREAL, G_DZAXISABSMOVEPOSM) X(LREAL, G_DZAXISABSMOVEVELM)
// Lift to G_FLIFTCOORD (level, in lift state 0, cleared): process, M143 and touch-panel requests.
// Replies G_BZLIFTINGDONE, G_BLIFTING while it runs; M106 and M143 acknowledged.
#define ZAXIS_LIFT_REFS(X) \
  X(BOOL, G_BZLIFTINGEXECUTE) X(LREAL, G_FLIFTCOORD) X(BOOL, G_BZLIFTINGDONE) X(BOOL, G_BLIFTING) \
  X(BOOL, G_BZAXISUPLIFTM143) X(LREAL, G_DM143POS) X(LREAL, G_DLIFTVELOCITY) X(BOOL, G_BZTOUCHPANELAUTOLIFTEXCUT)
// Manual follow by M109 (level, cleared) and the cyclic relative move (rising edges, cleared).
#define ZAXIS_MCODE_REFS(X) \
  X(BOOL, G_BFOLLOWOPENM) X(LREAL, G_DFOLLOWHEIGHTM) X(BOOL, G_BCYCLEZRELMOVEENABLEM) \
  X(BOOL, G_BCYCLEZRELMOVESTOPM) X(LREAL, G_CYCLEZRELMOVEDISM) X(LREAL, G_CYCLEZRELMOVEVELM)
// What the Z blocks publish: nozzle height above the sheet, Z position, the position latched on
// G_FREADZAXISPOSFBDOWN, homing done.
#define ZAXIS_STATUS_REFS(X) \
  X(LREAL, G_FZAXISHEIGHT) X(LREAL, G_FZCOORDINATE) X(LREAL, G_FZVELOCITYFB) X(BOOL, G_FREADZAXISPOSFBDOWN) \
  X(LREAL, G_FZAXISPOSFBDOWN) X(BOOL, G_BZHOMEDONE)

#define ZAXIS_REQUEST_REFS(X) \
  ZAXIS_FOLLOW_IN_REFS(X) ZAXIS_FOLLOW_OUT_REFS(X) ZAXIS_LEAPFROG_REFS(X) ZAXIS_FOLLOW_SMOOTH_REFS(X) \
  ZAXIS_RELATIVE_REFS(X) ZAXIS_ABSOLUTE_REFS(X) ZAXIS_LIFT_REFS(X) ZAXIS_MCODE_REFS(X) ZAXIS_STATUS_REFS(X)
// clang-format on

// The elements of M.ENABLE the Z blocks clear to acknowledge a code (element n is M(100 + n)).
namespace zaxis_ack {
constexpr int kM106Lift = 6;
constexpr int kM109FollowIn = 9;
constexpr int kM110FollowOut = 10;
constexpr int kM111Relative = 11;
constexpr int kM112Absolute = 12;
constexpr int kM143Lift = 43;
constexpr int kM518Absolute = 418;
}  // namespace zaxis_ack

// Axis states of AXIS_Z.NCTOPLC.AXISSTATE the Z blocks test.
namespace zaxis_state {
constexpr DINT kDisabled = 1;
constexpr DINT kStandStill = 2;
constexpr DINT kErrorStop = 3;
constexpr DINT kHoming = 5;
constexpr DINT kFollowing = 9;
}  // namespace zaxis_state
