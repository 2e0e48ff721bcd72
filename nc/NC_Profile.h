// Profile moves of an axis (position, velocity and acceleration profiles loaded from the
// profile-form ring). A loaded profile is kept here; it does not move the axis.
#pragma once

constexpr int MQ_PROFORM_POINTS = 60;

struct MQ_ProPoint {
  double DeltaTime;
  double Profile;
};

struct MQ_ProForm {
  int PairsNum;
  int type;  // 1 position, 2 velocity, 3 acceleration
  bool zero[MQ_PROFORM_POINTS];
  MQ_ProPoint Point[MQ_PROFORM_POINTS];
};

struct NC_Profile_t {
  bool isDone;
  int iSwitchFlag;
  int FormIdx;
  int FormType;
  MQ_ProForm Form;
  double v, a, d, j;
};

// Stops a running profile; 0 when nothing is left to stop.
int NC_Profile_Stop(int axis, NC_Profile_t *profile);
