// The type table: names of the type numbers and the format dispatch, commands and status records.

#include "engine/emc.hh"

// Turns a message type number into its name or into a call of the matching update method. Both
// switches expand the same command and status tables, each with its own row macros, and a number
// that yields two cases in one switch fails to compile.
#define EMC_NAME_CASE(num, name) \
  case num:                      \
    return #name;
#define EMC_NAME_NAMED(num, name) EMC_NAME_CASE(num, name)
#define EMC_NAME_NONUM(num, name)
// The row's flag is pasted onto the prefix and picks the macro: CASE gives a name and a format
// case, NAMED a name only, NONUM neither.
#define EMC_NAME_ROW(num, name, C, B, img, flags, members) EMC_NAME_##flags(num, name)
#define EMC_NAME_ROW_O(num, name, C, B, img, flags, members, items) EMC_NAME_##flags(num, name)
#define EMC_NAME_STATUS(num, name, C, B, img, members) EMC_NAME_CASE(num, name)
#define EMC_NAME_STATUS_O(num, name, C, B, img, members, items) EMC_NAME_CASE(num, name)
#define EMC_IGNORE_MEMBER(T, n, off)
#define EMC_IGNORE_MEMBER_N(T, n, off, count)
#define EMC_IGNORE_ITEM(n)
#define EMC_IGNORE_ITEMS(n, count)

const char* emc_symbol_lookup(uint32_t type) {
  switch (type) {
    EMC_COMMAND_MESSAGES(EMC_NAME_ROW, EMC_NAME_ROW_O, EMC_NAME_ROW, EMC_IGNORE_MEMBER,
                         EMC_IGNORE_MEMBER, EMC_IGNORE_ITEM)
    EMC_STATUS_RECORDS(EMC_NAME_STATUS, EMC_NAME_STATUS_O, EMC_IGNORE_MEMBER, EMC_IGNORE_MEMBER,
                       EMC_IGNORE_MEMBER_N, EMC_IGNORE_ITEM, EMC_IGNORE_ITEMS)
    default:
      return "UNKNOWN";
  }
}

#define EMC_FORMAT_CASE(num, C)                       \
  case num:                                           \
    static_cast<C*>(buffer)->update(cms);             \
    return 1;
#define EMC_FORMAT_NAMED(num, C)
#define EMC_FORMAT_NONUM(num, C)
#define EMC_FORMAT_ROW(num, name, C, B, img, flags, members) EMC_FORMAT_##flags(num, C)
#define EMC_FORMAT_ROW_O(num, name, C, B, img, flags, members, items) EMC_FORMAT_##flags(num, C)
#define EMC_FORMAT_STATUS(num, name, C, B, img, members) \
  case num:                                              \
    emcStatusRecord<C>(buffer)->update(cms);             \
    return 1;
#define EMC_FORMAT_STATUS_O(num, name, C, B, img, members, items) EMC_FORMAT_STATUS(num, name, C, B, img, members)

// Returns 1 after an update and 0, with buffer and cms untouched, for a number without a case,
// which includes NAMED commands. The buffer must hold the class that type stands for, since the
// cast for commands checks nothing.
int emcFormat(NMLTYPE type, void* buffer, CMS* cms) {
  switch (type) {
    EMC_COMMAND_MESSAGES(EMC_FORMAT_ROW, EMC_FORMAT_ROW_O, EMC_FORMAT_ROW, EMC_IGNORE_MEMBER,
                         EMC_IGNORE_MEMBER, EMC_IGNORE_ITEM)
    EMC_STATUS_RECORDS(EMC_FORMAT_STATUS, EMC_FORMAT_STATUS_O, EMC_IGNORE_MEMBER, EMC_IGNORE_MEMBER,
                       EMC_IGNORE_MEMBER_N, EMC_IGNORE_ITEM, EMC_IGNORE_ITEMS)
    default:
      return 0;
  }
}
