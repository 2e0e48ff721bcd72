// The three programs on a heap PLC memory segment after the start-state initialisation, with the
// recording stand-ins in place of the blocks the scan does not build itself.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "plc/program/programs.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_program_bodies.h"
#include "recording_blocks.h"
#include "segment_buffer.h"

// Value of a global through its accessor; values may lie on 4-byte boundaries, so they are copied.
template <class T>
T value(const T* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T, class V>
void put(T* p, const V& v) {
  // Converts before copying, so the byte count fits the target: put(G(G_DCURMODE), 2) would store
  // the eight bytes of 2.0, not the four of an int.
  const T t = static_cast<T>(v);
  std::memcpy(p, &t, sizeof t);
}
// Pastes the name onto the accessor prefix and yields a pointer: G(G_DCURMODE) becomes
// __GET_GLOBAL_G_DCURMODE().
#define G(name) __GET_GLOBAL_##name()

// Flags byte of a global cell (right behind its value).
#define G_FLAGS(name) (GLOBAL__##name->flags)

// Each test gets its own fixture object, and drives the programs by calling the task methods in
// whatever order and number it needs; nothing scans by itself.
struct ProgramFixture : ::testing::Test {
  // Constructed with the fixture, before SetUp runs, because the initialisation there writes into
  // the segment.
  SegmentBuffer seg{0};
  PRG_Q7MVERSION2* prg = nullptr;
  PRG_Q7MVERSION2EXT* ext = nullptr;
  PRG_CNCPIN* cncpin = nullptr;

  void SetUp() override {
    // The recorder's lists are global to the process, so calls and actions left from earlier use
    // go first. A test that calls SetUp again must register its actions anew.
    recorded::reset();
    config_init__();
    prg = reinterpret_cast<PRG_Q7MVERSION2*>(PLCSTRUCT->RESOURCE0__INSTANCE1);
    ext = reinterpret_cast<PRG_Q7MVERSION2EXT*>(PLCSTRUCT->RESOURCE0__INSTANCE2);
    cncpin = reinterpret_cast<PRG_CNCPIN*>(PLCSTRUCT->RESOURCE0__INSTANCE3);
    recorded::calls.clear();
  }
  // Drops the actions as well, so no callback that captured something of this test can run in a
  // later one.
  void TearDown() override { recorded::reset(); }

  void task1() { PRG_Q7MVERSION2_body__(prg); }
  void task2() { PRG_Q7MVERSION2EXT_body__(ext); }
  void task3() { PRG_CNCPIN_body__(cncpin); }

  // Instance names of the recorded body calls, in call order.
  std::vector<std::string> bodies() const {
    // Instances are told apart by address, because the recorder knows only type names and one type
    // may have several instances. A block added to a program needs a row here to appear under its
    // own name.
    const std::pair<const char*, const void*> names[] = {
        {"IOINPUTFILTER", &prg->IOINPUTFILTER},
        {"ZAXISLISTEN", &prg->ZAXISLISTEN},
        {"FAXISLISTEN", &prg->FAXISLISTEN},
        {"LASERLISTEN", &prg->LASERLISTEN},
        {"GASLISTEN", &prg->GASLISTEN},
        {"AUXILIARYLISTEN", &prg->AUXILIARYLISTEN},
        {"NCALARMHANDLE", &prg->NCALARMHANDLE},
        {"ALARMHANDLE", &prg->ALARMHANDLE},
        {"SWITCHBOARDLISTEN", &prg->SWITCHBOARDLISTEN},
        {"FB2MOTORTABLESWITCH", &prg->FB2MOTORTABLESWITCH},
        {"CUTTINGLISTEN", &prg->CUTTINGLISTEN},
        {"FBCNCMNUMBLE", &prg->DATALISTEN.FBCNCMNUMBLE},
        {"FBCNCMCONTROL", &prg->DATALISTEN.FBCNCMCONTROL},
        {"FBDOWNLOADAXISPARATOPLC", &prg->DATALISTEN.FBDOWNLOADAXISPARATOPLC},
        {"FBUPLOADPLCSTATUSTOHMI", &prg->DATALISTEN.FBUPLOADPLCSTATUSTOHMI},
        {"ZEROFOCUSCAL", &prg->DATALISTEN.ZEROFOCUSCAL},
        {"FBHLAYERARRTOLAYEROBJ", &prg->DATALISTEN.FBHLAYERARRTOLAYEROBJ},
        {"FBDOWNLOADTECHDATATOPLC", &prg->DATALISTEN.FBDOWNLOADTECHDATATOPLC},
        {"G_DUSTCLEAN", &prg->G_DUSTCLEAN},
        {"AUTOFINDEDGE", &prg->AUTOFINDEDGE},
        {"AUTOCROP", &prg->AUTOCROP},
        {"OFFBOARDCROP", &prg->OFFBOARDCROP},
        {"RUNFRAMEPROTECTION", &prg->RUNFRAMEPROTECTION},
        {"RUNFRAMELASERDOT", &prg->RUNFRAMELASERDOT},
        {"TRIGGER_RANDF", &prg->TRIGGER_RANDF},
        {"FEEDINGCONTROL", &prg->FEEDINGCONTROL},
        {"SWINGAXISLISTEN", &prg->SWINGAXISLISTEN},
        {"FLYQUARNLISTEN", &prg->FLYQUARNLISTEN},
        {"EDGEPROTECTION", &prg->EDGEPROTECTION},
        {"USERDEFINEPROCESS", &prg->USERDEFINEPROCESS},
        {"STANARDAXISCONTROL", &prg->STANARDAXISCONTROL},
        {"FBALARMCLOSELASER", &prg->FBALARMCLOSELASER},
        {"HARDSIGNALHANDLE", &ext->WARNINGLISTEN.HARDSIGNALHANDLE},
        {"USERDEFINEDALARM", &ext->WARNINGLISTEN.USERDEFINEDALARM},
        {"HOMESIGNALCHECK", &ext->WARNINGLISTEN.HOMESIGNALCHECK},
        {"CLEARNCALARM", &ext->WARNINGLISTEN.CLEARNCALARM},
        {"USERDRFINEIOINPUT", &ext->WARNINGLISTEN.USERDRFINEIOINPUT},
        {"TRICOLOURLIGHT", &ext->WARNINGLISTEN.TRICOLOURLIGHT},
        {"GANTRYLISTEN", &cncpin->GANTRYLISTEN},
        {"FBVKT2000FLYCUT_MICRO", &cncpin->FBVKT2000FLYCUT_MICRO},
    };
    std::vector<std::string> out;
    for (const BlockCall& c : recorded::calls) {
      // An init recorded after SetUp is not a body call and must not disturb the order compared.
      if (c.init) continue;
      // Stays in place when no address matches, so an unlisted instance shows up as "?" and its
      // type instead of vanishing from the order.
      std::string name = "?" + c.type;
      for (const auto& [n, p] : names)
        if (p == c.instance) name = n;
      out.push_back(name);
    }
    return out;
  }
};
