// Attachment of the task controller's M-code request record (key 105) and user variables (key 106).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr unsigned long CNC_MCONTROL_SHMEM_BYTES = 56;
constexpr int CNC_USER_VARIABLES = 400;
constexpr unsigned long CNC_USER_VAR_SHMEM_BYTES = CNC_USER_VARIABLES * 8;

#pragma pack(push, 4)

// One M-code request. The task controller writes m_Num and the words, then sets _running; the PLC
// reads the record while _running is set and writes 0 into _running when the request is served.
struct Cnc_Mcontrol {
  int32_t m_Num;     // entry of the M-code table, 1 to 799 (M code less 100)
  int32_t _running;  // non-zero while a request is pending
  double h_number;
  double i_number;
  double j_number;
  double k_number;
  double p_number;
  double q_number;
};

#pragma pack(pop)

static_assert(sizeof(Cnc_Mcontrol) == CNC_MCONTROL_SHMEM_BYTES, "Cnc_Mcontrol size");
static_assert(offsetof(Cnc_Mcontrol, _running) == 4 && offsetof(Cnc_Mcontrol, h_number) == 8 &&
                  offsetof(Cnc_Mcontrol, i_number) == 16 && offsetof(Cnc_Mcontrol, j_number) == 24 &&
                  offsetof(Cnc_Mcontrol, k_number) == 32 && offsetof(Cnc_Mcontrol, p_number) == 40 &&
                  offsetof(Cnc_Mcontrol, q_number) == 48,
              "Cnc_Mcontrol fields");

extern Cnc_Mcontrol* muserCommand;  // the M-code request record; null until attached
extern double* ve_double_array;     // the 400 user variables; null until attached

// Attaches keys 105 and 106: 0 when both are attached, -1 otherwise. A key-105 attachment made
// before a key-106 failure stays in place. Neither record is cleared.
int ConectCNCShardMemory();

// Releases whichever of the two records is attached (nothing otherwise) and sets its pointer to
// null; returns 0.
int DisconnectCNCShardMemory();
