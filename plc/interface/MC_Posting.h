// Posting axis commands into the rings of an axis slot: the admission table by axis state, and the
// insert into the buffered ring and the command ring. The posting blocks are the only producers of
// these rings, the NC kernel the only consumer.
#pragma once

#include <cstdint>

#include "nc/NC_Motion.h"

// The axis state (an MC_AxisStates value) of slot `axis`, read live from the NC memory segment;
// MC_Axis_Undefined for an index outside 0..100.
int32_t GetAxisState(int32_t axis);

// 0 when command code `cmd` is admitted in axis state `state`, else the motion error code to report.
// The NC kernel applies the same table at intake.
int32_t CheckAxisCmd(int32_t state, int32_t cmd);

// Appends a copy of the entry to the ring of slot `axis` and publishes it; the ring slot written, or
// -1 when nothing was written: the ring is full (or its indices are out of range), or the axis index
// lies outside 0..100.
int32_t InsertSingleBuf(int32_t axis, Axis_Buf_t entry);

// The same for the command ring. The kernel takes a command off the ring at intake and answers a
// long-running one (stop, homing, reset, gearing, calibration) later through its slot; the insert
// therefore also refuses while the slot at WdIdx still holds such a running command (Active, and
// neither Done nor Error), so a new post never overwrites it, except for a stop or a reset, which
// always find their way in: the kernel ends the running command at their intake and answers nothing
// more into a slot posted again. Every entry is posted with a tag (iBufidx) one above the one the
// slot held before, so the block of an overwritten command can tell (MC_Command.h).
int32_t InsertSingleCmd(int32_t axis, Axis_Cmd_t entry);
