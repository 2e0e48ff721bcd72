// The moving load the real-time side is measured on: 100 axes, 12 pairs of them as channels in Auto
// running blended contours, the other axes on long buffered moves of their own.
#pragma once

#include "nc/tests/nc_channel_fixture.h"

namespace ncbench {

constexpr int kChannels = 12;
constexpr int kAxes = 100;  // two per channel, the rest on buffered moves of their own

// 12 channels of two axes in Auto, blending on, a feed set; axes 24 .. 99 on long buffered moves.
inline ChannelCycle *ChannelMachine() {
  auto *k = new ChannelCycle(kAxes, kChannels, AxisLimits{200.0, 5000.0, 5000.0, 1e5});
  for (int c = 0; c < kChannels; ++c) {
    k->channel(c, {2 * c, 2 * c + 1});
    k->command(ItpCmd_Mode, ItpMode_Auto, c);
  }
  for (int a = 2 * kChannels; a < kAxes; ++a) k->post(a, AxisCmd_Absolute, 1e9, MC_Buffered, 50.0);
  k->step(10);
  for (int c = 0; c < kChannels; ++c) {
    k->feed(100.0, c);
    k->corner(ItpCorner_Circle, 0.05, c);
  }
  return k;
}

// Every channel takes four laps of its contour and starts; then 300 cycles into the steady state.
inline void StartContours(ChannelCycle *k) {
  for (int c = 0; c < kChannels; ++c) {
    for (int lap = 0; lap < 4; ++lap) k->lap(c);
    k->start(c);
  }
  k->step(300);
}

// Tops up every channel whose path queue runs low, as the PLC would.
inline void TopUpContours(ChannelCycle *k) {
  for (int c = 0; c < kChannels; ++c)
    if (nc_ring::count(k->hal().Chan[c].BufQueue) < 10) k->lap(c);
}

}  // namespace ncbench
