#include "plc/interface/cnc_user_var.h"

#include "plc/interface/CNCInterface.h"

namespace {

// The variable `Index` names, or null. A negative index taken as unsigned is above 399 too.
double* variable(int32_t Index) {
  if (ve_double_array == nullptr || static_cast<uint32_t>(Index) >= CNC_USER_VARIABLES) return nullptr;
  return ve_double_array + Index;
}

}  // namespace

int32_t GetREAL64Value(orvex_Channel_Ref*, int32_t Index, bool, double* value) {
  const double* v = variable(Index);
  if (v == nullptr || value == nullptr) return -1;
  *value = *v;
  return 0;
}

int32_t SetREAL64Value(orvex_Channel_Ref*, int32_t Index, bool, double value) {
  double* v = variable(Index);
  if (v == nullptr) return -1;
  *v = value;
  return 0;
}
