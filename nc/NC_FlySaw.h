// Catch-up planning for gear-in-position and the flying saw: the jerk-limited profile that
// brings a slave into synchronism with its master, and its playback on the master's clock.
//
// The planners work on plain numbers (NC_PlanGearPos, NC_PlanGearVel and the routines below);
// NC_GearPos_TypeChoose and NC_GearVel_TypeChoose gather those numbers from the axes.
#pragma once

constexpr int NC_FLYSAW_SEG_NUM = 15;  // segments of a catch-up table

// Segment table: segment k runs for t_para[k] with the constant jerk j_para[k]; a_para, v_para
// and s_para hold the acceleration, velocity and position at its start (entry `time` holds the
// state at the end of the table).
struct NC_GetPara {
  int move;  // 14 stop, move and restart; 8 direct; 0 velocity type
  int time;  // segments walked by the playback
  double j_para[NC_FLYSAW_SEG_NUM];
  double a_para[NC_FLYSAW_SEG_NUM];
  double v_para[NC_FLYSAW_SEG_NUM];
  double s_para[NC_FLYSAW_SEG_NUM];
  double t_para[NC_FLYSAW_SEG_NUM];
};

struct NC_FlySaw {
  bool flag;         // a plan was found
  int ErrorID;       // why not, else 0
  double TotalTime;  // profile duration in profile time
  double CountTime;  // profile time played so far
  NC_GetPara Para;
};

// A jerk-limited change of velocity: three phases (jerk up, constant acceleration, jerk down).
struct NC_GoToV {
  double t_all;
  double t[3];
  double j[3];
};

// The seven phase durations of a profile: change, cruise, change.
struct NC_GetTime {
  double t1, t2, t3, t4, t5, t6, t7;
};

// An extreme profile over a given time: the peak (or lowest) velocity, the durations of its two
// velocity changes (t1, t2) and its seven phases; flag when it exists.
struct NC_GetVel {
  double v;
  double t1, t2;
  bool flag;
  NC_GetTime GetTime;
};

// A rest-to-rest move of seven segments.
struct NC_GetPtp {
  double t_all;
  double GetTime[7];
  double GetJerk[7];
};

// The stop, move and restart table (13 segments used).
struct NC_GetOpt {
  bool vaild;
  double t_para[NC_FLYSAW_SEG_NUM];
  double j_para[NC_FLYSAW_SEG_NUM];
};

// What a gear-in-position catch-up is planned from: the set positions and velocities of both
// axes (external coordinates), the synchronisation positions, the ratio, the slave's catch-up
// limits, the cycle period and the lead in cycles.
struct NC_GearPosInput {
  double master_pos, master_vel, master_sync;
  double slave_pos, slave_vel, slave_sync;
  // Velocity the slave still moves at during the planning cycle (its profile starts in the next).
  double slave_hold_vel;
  double ratio;
  double v_max, acc, dcc, jerk;
  double T;
  int lead;
};

// ---- planning routines (pure) ----------------------------------------------------------

NC_GoToV GetTime_GoToV(double v_from, double v_to, double acc, double dcc, double jerk);
// Integrates segments 0 .. n-1 of the table from a = 0, velocity v0 and position s0: fills
// a_para, v_para, s_para of entries 0 .. n.
void GetMotionPara(NC_GetPara *p, int n, double v0, double s0);
// Fastest profile from v_from to v_to lasting t_all (accelerate, then decelerate), its peak
// clamped to v_max; and its mirror, the slowest one, clamped to v_min.
NC_GetVel GetMaxVel_FlySaw(double v_from, double v_to, double v_max, double acc, double dcc, double jerk,
                           double t_all);
NC_GetVel GetMinVel_FlySaw(double v_from, double v_to, double v_min, double acc, double dcc, double jerk,
                           double t_all);
// Rest-to-rest move over distance D >= 0 in the direction `sign` (+1 or -1), accelerating with
// a_a and braking with a_d, velocity limit V.
NC_GetPtp PTPFunc(double D, double sign, double a_a, double a_d, double jerk, double V);
// Stop, move and restart: the slave brakes to rest, moves the rest of `distance` and
// accelerates to v_target, all within t_all; vaild when it fits.
NC_GetOpt GetOptVel(double v_slave, double v_target, double distance, double t_all, double v_max, double acc,
                    double dcc, double jerk);
// Catch-up plans from plain numbers. The position plan refuses a master at standstill (18), limits
// that are not set (46), a master at or past its synchronisation position (116) and the cases
// that admit no profile (116, 117, 118).
NC_FlySaw NC_PlanGearPos(const NC_GearPosInput &in);
// The velocity plan brings v_slave to master_vel x ratio; it refuses a master at standstill (18)
// and limits that are not set (46).
NC_FlySaw NC_PlanGearVel(double v_slave, double master_vel, double ratio, double acc, double dcc, double jerk,
                         double T);
// Position of the table at profile time t, relative to its start (t beyond the table: its end).
double NC_FlySawPos(const NC_GetPara &p, double t);

// ---- the axes' side ---------------------------------------------------------------------

// Plans the catch-up of axis n by position (lead in cycles) or by velocity.
NC_FlySaw NC_GearPos_TypeChoose(int n, int lead);
NC_FlySaw NC_GearVel_TypeChoose(int n);
// One cycle of the planned catch-up of axis n: 0 while it runs, 1 once it has run out, else
// the error that ended it.
int NC_GearPos_Motion(int n);
