/* The CiA 402 drive stand-in without its HAL glue: the state a drive reaches for a control word, and
 * its position following the command while operation is enabled. The HAL component cia402sim runs it
 * on its pins; the in-process machine of testing/machine runs it on plain memory. */
#ifndef SIM_MODULE_CIA402_CORE_H
#define SIM_MODULE_CIA402_CORE_H

/* Status word bits */
#define CIA402_SW_READY 0x01u
#define CIA402_SW_SWITCHED_ON 0x02u
#define CIA402_SW_OPERATION 0x04u
#define CIA402_SW_FAULT 0x08u
#define CIA402_SW_QUICK_STOP 0x20u

typedef struct {
  int faulted;
  int last_reset;
} cia402_drive_t;

/* One cycle of a drive: `control` is the control word, `fault` raises a drive fault (held until the
 * fault input is gone and bit 7 of the control word rises). Returns the status word; the error code
 * and, while operation is enabled, the position (taking the command) are written through the
 * pointers. */
static inline unsigned cia402_cycle(cia402_drive_t *d, unsigned control, int fault, double pos_cmd, double *pos_fb,
                                    unsigned *error_code) {
  const int reset = (control & 128u) != 0;
  if (fault) d->faulted = 1;
  if (d->faulted && reset && !d->last_reset && !fault) d->faulted = 0; /* rising edge of bit 7 */
  d->last_reset = reset;
  unsigned sw;
  if (d->faulted) {
    sw = CIA402_SW_FAULT;
  } else {
    switch (control & 0x0Fu) {
      case 0x06: sw = CIA402_SW_READY | CIA402_SW_QUICK_STOP; break;
      case 0x07: sw = CIA402_SW_READY | CIA402_SW_SWITCHED_ON | CIA402_SW_QUICK_STOP; break;
      case 0x0F: sw = CIA402_SW_READY | CIA402_SW_SWITCHED_ON | CIA402_SW_OPERATION | CIA402_SW_QUICK_STOP; break;
      default: sw = 0; break;
    }
  }
  *error_code = d->faulted ? 0x7500u : 0u;
  if (sw & CIA402_SW_OPERATION) *pos_fb = pos_cmd;
  return sw;
}

#endif
