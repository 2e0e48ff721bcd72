/*
 * Forwards messages through one shared function pointer, synchronously in the caller's context.
 */
#include "nc/NC_Print.h"

namespace {
NC_PrintFunc g_printFunc = nullptr;
}

void NC_SetPrintFunc(NC_PrintFunc func) { g_printFunc = func; }

void NC_Print(int level, const char *text)
{
    // Calling through a null pointer would crash.
    if (g_printFunc != nullptr) {
        g_printFunc(level, text);
    }
}
