// Attach layer of segmod for the PLC project it serves (Q7MVersion2_0): the PLC memory segment
// (key 500) that PLC-variable channels read. A build for another PLC project replaces only this
// layer; the sampler reaches the segment through getHeaderPointer.
#pragma once

// Attaches (or creates) the PLC memory segment under the RTAPI module `comp_id`: 0, or -1.
int connectQ7MVersion2_0(int comp_id);
int connectplcmemory(int comp_id);

// Detaches the PLC memory segment; the result of the deletion (0, or the negative RTAPI error).
int freeQ7MVersion2_0();
int freeplcmemory();

// Base of the PLC memory segment; null before the attach and after the detach.
void* getheaderQ7MVersion2_0();

// Base of PLC project `plcid`'s memory segment: project 0 is the one above; null for any other.
void* getHeaderPointer(int plcid);

// Every PLC project this build serves (the one above), with the same results.
int connectAllPlcMemeory(int comp_id);
int freeAllPlcMemeory();
