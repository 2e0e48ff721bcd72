/*
 * Logs the path of two axes by draining two shared-memory sample rings into a text file. The RPC
 * method at the end sets or clears the sampling flag in the segment; a detached thread drains the
 * rings in pairs and ends once the flag is 0 and no pair is left, or on an error. The mutex
 * `circleState` covers `running` and `failed`, through which the thread and its callers agree on
 * whether a run exists and whether its file is complete.
 */
#include "engine/circle_check.hh"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "capture/sample_store.h"
#include "engine/EngineServiceHandler.hh"
#include "engine/capture_memory.hh"
#include "engine/trace.hh"

using pinprobe::PINPROBE_RING_SAMPLES;

namespace {

// Guards the start of a thread against the end of one: a run ends, and clears `running`, only while
// it holds the lock and sees the flag 0, so an enable either keeps the run going or starts a new one.
std::mutex circleState;
bool running = false;
bool failed = false;  // a run since the last stop could not write its whole file

bool inRing(int32_t index) { return index >= 0 && index < PINPROBE_RING_SAMPLES; }

// Ends the run (under circleState): its file closed, and whether all of it was written noted.
void endRun(std::FILE* out, bool whole) {
  // fclose writes out what is still buffered, so its failure means lost lines just as a failed
  // write does.
  if (out && std::fclose(out) != 0) whole = false;
  if (!whole) failed = true;
  running = false;
}

}  // namespace

int drainCirclePairs(pinprobe::SEGMOD_MOMERY& mem, CirclePath& path, std::FILE* out) {
  pinprobe::SCOPEMEMORY& xs = mem.scopecom[0];
  pinprobe::SCOPEMEMORY& ys = mem.scopecom[1];
  int taken = 0;
  for (;;) {
    const int32_t readX = capture::load_relaxed(xs.readindex), readY = capture::load_relaxed(ys.readindex);
    const int32_t writeX = capture::load_acquire(xs.writeindex), writeY = capture::load_acquire(ys.writeindex);
    // Checked on each pass, since the indices lie in shared memory and serve as subscripts just
    // below.
    if (!inRing(readX) || !inRing(readY) || !inRing(writeX) || !inRing(writeY)) return -1;
    if (readY == writeY || readX == writeX) return taken;
    const double x = xs.data.tmpd_data[readX];
    const double y = ys.data.tmpd_data[readY];
    // Compared with the pair last written, not the pair last read: after x = 5.000 was written,
    // 5.006 is skipped, and 5.012 is written although it is only 0.006 from its predecessor.
    if (std::fabs(x - path.lastX) > kCircleCheckThreshold || std::fabs(y - path.lastY) > kCircleCheckThreshold) {
      std::fprintf(out, "%lf,%lf\n", x, y);
      path.lastX = x;
      path.lastY = y;
    }
    // Published only after the sample was read, because moving the index on gives the slot back
    // for refilling; 1999 wraps to 0.
    capture::publish_index(xs.readindex, (readX + 1) % PINPROBE_RING_SAMPLES);
    capture::publish_index(ys.readindex, (readY + 1) % PINPROBE_RING_SAMPLES);
    ++taken;
  }
}

void CircleCheck2(pinprobe::SEGMOD_MOMERY* mem, const std::string& path) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  std::FILE* out = fd < 0 ? nullptr : fdopen(fd, "w");
  if (!out) {
    if (fd >= 0) close(fd);
    engineTrace("Open file CircleRoundCheck.txt faild ");
    std::lock_guard<std::mutex> lock(circleState);
    endRun(nullptr, false);
    return;
  }
  CirclePath last;
  for (;;) {
    // Read before draining: a flag read afterwards could show 0 while samples added between the
    // drain and the clearing were still in the rings.
    const int32_t flag = capture::load_acquire(mem->scopereadFlag);
    const int taken = drainCirclePairs(*mem, last, out);
    if (taken < 0) {
      engineTrace("CircleCheck2: a ring index lies outside 0..1999, the circle check ends");
      std::lock_guard<std::mutex> lock(circleState);
      endRun(out, true);
      return;
    }
    // Flushing waits until a drain finds nothing, so a busy run writes in batches, and an idle one
    // has its lines on file and notices a full disk.
    if (std::ferror(out) || (taken == 0 && std::fflush(out) != 0)) {
      engineTracef("CircleCheck2: writing %s failed (%s), the circle check ends\n", kCircleCheckFile,
                   std::strerror(errno));
      std::lock_guard<std::mutex> lock(circleState);
      endRun(out, false);
      return;
    }
    if (taken > 0) continue;
    if (flag == 0) {
      std::lock_guard<std::mutex> lock(circleState);
      if (capture::load_acquire(mem->scopereadFlag) == 0) {
        endRun(out, true);
        return;
      }
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kCircleCheckIdleMs));
  }
}

int startCircleCheck(pinprobe::SEGMOD_MOMERY* mem, const std::string& path) {
  std::lock_guard<std::mutex> lock(circleState);
  capture::publish_index(mem->scopereadFlag, 1);
  if (running) return 0;
  failed = false;  // a new run, a new file
  try {
    std::thread(CircleCheck2, mem, path).detach();
  } catch (const std::system_error&) {
    capture::publish_index(mem->scopereadFlag, 0);
    return -1;
  }
  // Set after the thread exists but still under the lock: a thread that fails at once waits in its
  // own locking before endRun, so its `running = false` cannot be overwritten here.
  running = true;
  return 0;
}

int stopCircleCheck(pinprobe::SEGMOD_MOMERY* mem) {
  // Does not wait for the thread: a write that fails during the final drain, after this call has
  // returned, is reported by a later stop, unless a new run resets `failed` first.
  capture::publish_index(mem->scopereadFlag, 0);
  std::lock_guard<std::mutex> lock(circleState);
  const bool whole = !failed;
  failed = false;
  return whole ? 0 : -1;
}

bool circleCheckRunning() {
  std::lock_guard<std::mutex> lock(circleState);
  return running;
}

int32_t EngineServiceHandler::Th_sendCircleCheck(int32_t enable) {
  engineTracef("Th_sendCircleCheck:enable=%d\n", enable);
  pinprobe::SEGMOD_MOMERY* mem = ALLMOMERY.load();
  if (!mem) {
    engineTrace("circle check: no capture segment attached");
    return -1;
  }
  if (enable != 1) {
    if (stopCircleCheck(mem) == 0) return 0;
    engineTrace("circle check: the run could not write its whole file");
    return -1;
  }
  std::string problem = engineDataDirectoryProblem(settings_.dataDir);
  if (!problem.empty()) {
    engineTrace(("circle check refused: " + problem).c_str());
    return -1;
  }
  if (startCircleCheck(mem, settings_.dataDir + "/" + kCircleCheckFile) != 0) {
    engineTrace("circle check: the sampling thread cannot start");
    return -1;
  }
  return 0;
}
