// A plain model of the exchange tables for the tests: carriages that travel while their brake is
// released and a direction and speed output is on, and clamps (cylinders, bolts) whose sensors follow
// their valves after a delay. The tests write what it reports into the raw inputs or onto the pins.
#pragma once

// One table between rear (0) and front (`length`): it moves while its brake is released (brake
// output TRUE) and a direction output is on, fast or slow; the sensors follow its position.
struct TableCarriage {
  double position = 0.0;
  double length = 1000.0, slow_zone = 100.0, fast = 1.0, slow = 0.2;  // mm, mm per ms
  void step(bool forward, bool backward, bool fast_speed, bool slow_speed, bool brake_released) {
    if (!brake_released || forward == backward || !(fast_speed || slow_speed)) return;
    const double v = fast_speed ? fast : slow;
    position += forward ? v : -v;
    if (position > length + 5) position = length + 5;
    if (position < -5) position = -5;
  }
  bool front() const { return position >= length - 0.5; }
  bool rear() const { return position <= 0.5; }
  bool front_slow() const { return position >= length - slow_zone; }
  bool rear_slow() const { return position <= slow_zone; }
  void at_front() { position = length; }
  void at_rear() { position = 0.0; }
};

// A clamp cylinder (or bolt): its clamped / loose sensor comes `delay_ms` after its valve changed.
struct Clamp {
  int delay_ms = 20;
  bool clamped = false, loose = true;
  bool command_clamp = false;
  int since = 1000000;
  void step(bool clamp_valve, bool loose_valve) {
    const bool want = clamp_valve && !loose_valve ? true : (!clamp_valve && loose_valve ? false : command_clamp);
    if (want != command_clamp) {
      command_clamp = want;
      since = 0;
      clamped = loose = false;
    }
    if (++since >= delay_ms) {
      clamped = command_clamp;
      loose = !command_clamp;
    }
  }
};

// The lift of a two-level table between down (0) and up (`height`); its sensors follow its position.
struct TableLift {
  double position = 0.0, height = 100.0, speed = 0.2;  // mm, mm per ms
  void step(bool raise, bool lower) {
    if (raise == lower) return;
    position += raise ? speed : -speed;
    if (position > height + 1) position = height + 1;
    if (position < -1) position = -1;
  }
  bool up() const { return position >= height - 0.5; }
  bool down() const { return position <= 0.5; }
};
