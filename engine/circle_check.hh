// The circle check: the path the first two axes travel, as pairs of their feedback positions, in a
// text file. pinprobe samples axis 0 into ring 0 and axis 1 into ring 1 of its capture segment while
// the segment's sampling flag is set; one sampling thread of the engine drains both rings in step and
// writes "x,y" (six decimals each) for every pair more than 0.01 away in x or y from the pair written
// last (-9999.0, -9999.0 before the first), so a slow drift is written once it adds up.

#ifndef ENGINE_CIRCLE_CHECK_HH
#define ENGINE_CIRCLE_CHECK_HH

#include <cstdio>
#include <string>

#include "capture/pinprobe/pinprobe_shm.h"

constexpr double kCircleCheckThreshold = 0.01;
constexpr int kCircleCheckIdleMs = 50;  // sleep of the thread while ring 1 is empty
constexpr const char* kCircleCheckFile = "CircleRoundCheck.txt";

// The pair written last in one run.
struct CirclePath {
  double lastX = -9999.0;
  double lastY = -9999.0;
};

// Takes every pair that both rings hold now, oldest first, and writes those that moved far enough
// into `out`: the number of pairs taken, or -1 when a ring index lies outside 0..1999 (nothing is
// taken then). A sample of ring 1 is taken only together with one of ring 0.
int drainCirclePairs(pinprobe::SEGMOD_MOMERY& mem, CirclePath& path, std::FILE* out);

// The sampling thread's body: empties the file `path` (created with mode 0600), then drains the
// rings, sleeping while they are empty, until the sampling flag is 0 and nothing is left; then
// closes the file. A file that cannot be opened or written (a full disk), or a ring index out of
// range, ends it with a line.
void CircleCheck2(pinprobe::SEGMOD_MOMERY* mem, const std::string& path);

// Sets the sampling flag and starts the sampling thread into `path`, unless one runs already (it
// goes on into its own file): 0, or -1 when the thread cannot start (the flag is cleared again).
int startCircleCheck(pinprobe::SEGMOD_MOMERY* mem, const std::string& path);
// Clears the sampling flag; the thread ends once it has drained the rings. -1 when a run since the
// last stop (started by startCircleCheck) could not write its whole file, else 0.
int stopCircleCheck(pinprobe::SEGMOD_MOMERY* mem);
// True while a sampling thread runs.
bool circleCheckRunning();

#endif
