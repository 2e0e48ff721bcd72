// Compile-time checks of the shared-memory record layouts.
#ifndef NC_LAYOUTCHECK_H
#define NC_LAYOUTCHECK_H

#include <cstddef>

#define NC_SIZE(rec, size) static_assert(sizeof(rec) == (size), #rec " size")
#define NC_LAYOUT(rec, member, off) \
  static_assert(offsetof(rec, member) == (off), #rec "." #member " offset")

#endif  // NC_LAYOUTCHECK_H
