// The transfer between the HAL pins and the located variables: every input pin into its located
// variable before a program scan, every located output onto its pin after it. Each copy is one
// statement per located variable in located-variable order, generated from located_variables.inc:
// no loop, no dispatch on the type at run time, no call. No flags byte is consulted.
#pragma once

#include "plc/runtime/plc_pin_block.h"

// Every input pin into its located variable (the located-variable pointers of plc_segment.h).
void plc_copy_inputs(const emcplc_slave_t* pins);

// Every located output onto its pin.
void plc_copy_outputs(const emcplc_slave_t* pins);
