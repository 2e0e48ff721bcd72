// Message sink of the NC kernel core. The core carries no RTAPI headers, so the module installs the
// function that hands a text to the real-time message log; without one, messages are dropped.
#pragma once

enum {
    NC_MSG_ERR = 1,   // error
    NC_MSG_INFO = 3,  // progress
};

typedef void (*NC_PrintFunc)(int level, const char *text);

// Installs the sink (nullptr removes it).
void NC_SetPrintFunc(NC_PrintFunc func);
// Hands text to the installed sink at the given message level.
void NC_Print(int level, const char *text);
