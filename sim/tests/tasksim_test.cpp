// The task controller stand-in's core: what it answers to commands and control lines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sim/tasksim/tasksim.hh"

namespace {

// Image offset of a path inside EMC_STAT.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define AT(path) (__builtin_offsetof(EMC_STAT, path) - emcStatHeaderSize + emcStatImageHeaderSize)

// Takes the whole object, headers and padding included, so comparing two snapshots also reveals a
// stray write that no check of single members would notice.
std::vector<unsigned char> bytesOf(const EMC_STAT& s) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(&s);
  return std::vector<unsigned char>(p, p + sizeof s);
}

TEST(TaskSim, StartsStampedInEmergencyStop) {
  TaskSim sim;
  const EMC_STAT& s = sim.status();
  EXPECT_EQ(EMC_STAT_TYPE, s.type);
  EXPECT_EQ(static_cast<long>(sizeof(EMC_STAT)), s.size);
  EXPECT_EQ(EMC_TASK_STAT_TYPE, s.task.type);
  EXPECT_EQ(1080, s.task.size);
  // Axis 8 shows that the stamping reaches into the array, and that each axis message carries its
  // own index besides its type and size.
  EXPECT_EQ(EMC_AXIS_STAT_TYPE, s.motion.axis[8].type);
  EXPECT_EQ(8, s.motion.axis[8].axis);
  EXPECT_EQ(EMC_LUBE_STAT_TYPE, s.io.lube.type);
  EXPECT_EQ(EMC_TASK_STATE_ESTOP, s.task.state);
  EXPECT_EQ(EMC_TASK_MODE_MANUAL, s.task.mode);
  EXPECT_EQ(EMC_TRAJ_MODE_FREE, s.motion.traj.mode);
  EXPECT_EQ(1.0, s.motion.traj.linearUnits);
  EXPECT_EQ(2, s.task.programUnits);
}

TEST(TaskSim, CommandsAnswerInTheStatus) {
  TaskSim sim;
  // A reference to the live status: each command below shows in it without asking again.
  const EMC_STAT& s = sim.status();

  EMC_TASK_SET_STATE state;
  state.state = EMC_TASK_STATE_ESTOP_RESET;
  // The serial number is set by hand because no channel is involved here; the status must echo it.
  state.serial_number = 17;
  TaskSimCommand c = sim.command(state, sizeof state);
  EXPECT_EQ("505 EMC_TASK_SET_STATE state=2", c.line);
  EXPECT_EQ(EMC_TASK_STATE_ESTOP_RESET, s.task.state);
  EXPECT_EQ(505, s.command_type);
  EXPECT_EQ(17, s.echo_serial_number);
  EXPECT_EQ(RCS_DONE, s.status);

  EMC_TASK_SET_MODE mode;
  mode.mode = EMC_TASK_MODE_MDI;
  sim.command(mode, sizeof mode);
  EXPECT_EQ(EMC_TASK_MODE_MDI, s.task.mode);

  EMC_TRAJ_SET_TELEOP_ENABLE teleop;
  // Any nonzero enable counts as on, so 5 selects teleop just as 1 would, and 0 goes back to free
  // mode.
  teleop.enable = 5;
  sim.command(teleop, sizeof teleop);
  EXPECT_EQ(EMC_TRAJ_MODE_TELEOP, s.motion.traj.mode);
  teleop.enable = 0;
  sim.command(teleop, sizeof teleop);
  EXPECT_EQ(EMC_TRAJ_MODE_FREE, s.motion.traj.mode);

  // Three different values, so that a scale stored in another's member would show. All are exact
  // in binary, which allows comparing them with ==.
  EMC_TRAJ_SET_SCALE feed;
  feed.scale = 0.75;
  EMC_TRAJ_SET_RAPID_SCALE rapid;
  rapid.scale = 0.5;
  EMC_TRAJ_SET_SPINDLE_SCALE spindle;
  spindle.scale = 1.25;
  sim.command(feed, sizeof feed);
  sim.command(rapid, sizeof rapid);
  sim.command(spindle, sizeof spindle);
  EXPECT_EQ(0.75, s.motion.traj.scale);
  EXPECT_EQ(0.5, s.motion.traj.rapid_scale);
  EXPECT_EQ(1.25, s.motion.traj.spindle_scale);

  EMC_TASK_PLAN_OPEN open;
  // The quotes in the name are escaped in the printed line, where they would otherwise end the
  // quoted value, but the status keeps the name as it was sent.
  std::strcpy(open.file, "/tmp/part \"7\".ngc");
  EXPECT_EQ("506 EMC_TASK_PLAN_OPEN file=\"/tmp/part \\\"7\\\".ngc\"", sim.command(open, sizeof open).line);
  EXPECT_STREQ("/tmp/part \"7\".ngc", s.task.file);
  EMC_TASK_PLAN_EXECUTE mdi;
  std::memset(mdi.command, 'G', sizeof mdi.command);  // no terminator: the whole member
  sim.command(mdi, sizeof mdi);
  // Built with an explicit length, so the comparison does not depend on where a terminator stands.
  EXPECT_EQ(std::string(255, 'G'), std::string(s.task.command, 255));
}

TEST(TaskSim, CommandLinesNameEveryField) {
  TaskSim sim;
  // Members that are not set here still print, as zeros, in the tool's line below. That keeps the
  // form of a line the same whatever the command holds.
  EMC_AXIS_JOG jog;
  jog.axis = 2;
  jog.vel = -10.5;
  EXPECT_EQ("124 EMC_AXIS_JOG axis=2 vel=-10.5", sim.command(jog, sizeof jog).line);

  EMC_TOOL_SET_OFFSET tool;
  tool.toolno = 3;
  // The offset prints as nine numbers in one pair of brackets, with z third: 12.5 gives
  // (0,0,12.5,0,0,0,0,0,0).
  tool.offset.tran.z = 12.5;
  tool.diameter = 4;
  EXPECT_EQ("1108 EMC_TOOL_SET_OFFSET pocket=0 toolno=3 offset=(0,0,12.5,0,0,0,0,0,0) diameter=4 frontangle=0 "
            "backangle=0 orientation=0",
            sim.command(tool, sizeof tool).line);

  EMC_AXIS_SET_SECOND_MIN_POSITION_LIMIT limit;  // no format case, travels as image
  limit.axis = 1;
  // NaN is passed on and printed as nan; it does not turn the command into an error.
  limit.limit = NAN;
  EXPECT_EQ("3022 EMC_AXIS_SET_SECOND_MIN_POSITION_LIMIT axis=1 limit=nan", sim.command(limit, sizeof limit).line);
  EXPECT_EQ(RCS_DONE, sim.status().status);
}

TEST(TaskSim, UnknownAndShortMessagesAnswerAnError) {
  TaskSim sim;
  EMC_NULL unknown;
  // No command has this type, so the line can give just the number and the size. The status still
  // reports 7777 as the command type, next to RCS_ERROR.
  unknown.type = 7777;
  EXPECT_EQ("7777 UNKNOWN size=20", sim.command(unknown, sizeof unknown).line);
  EXPECT_EQ(RCS_ERROR, sim.status().status);
  EXPECT_EQ(7777, sim.status().command_type);

  // The type is known, but 20 bytes are fewer than a jog needs. The size passed along decides: the
  // line says short and prints no fields, since axis and vel would lie beyond the end of the
  // message.
  EMC_NULL shortJog;  // a header that claims to be a jog
  shortJog.type = EMC_AXIS_JOG_TYPE;
  EXPECT_EQ("124 EMC_AXIS_JOG short: size=20", sim.command(shortJog, sizeof shortJog).line);
  EXPECT_EQ(RCS_ERROR, sim.status().status);
}

TEST(TaskSim, SetWritesOneMemberByItsImageOffset) {
  TaskSim sim;
  const EMC_STAT& s = sim.status();
  struct Case {
    std::string line;
    // A plain function pointer is enough, because the lambdas below capture nothing and take the
    // status as their argument.
    bool (*check)(const EMC_STAT&);
  };
  // The values sit at the edges of their types. 4000000000 is above the int limit of 2147483647
  // and fits only an unsigned member. In the text line one blank ends the word text and the rest
  // is kept as it is, so the value starts with a blank. ABCDEFGH fills all 8 characters of
  // CNC_Version with no terminator, and lookback_mode must stay 0, which shows that nothing ran
  // over.
  const Case cases[] = {
      {"set " + std::to_string(AT(task.mode)) + " int 3", [](const EMC_STAT& s) { return s.task.mode == 3; }},
      {"set " + std::to_string(AT(task.heartbeat)) + " uint 4000000000",
       [](const EMC_STAT& s) { return s.task.heartbeat == 4000000000u; }},
      {"set " + std::to_string(AT(motion.traj.linearUnits)) + " double 25.4",
       [](const EMC_STAT& s) { return s.motion.traj.linearUnits == 25.4; }},
      {"set " + std::to_string(AT(motion.traj.linearUnits)) + " double nan",
       [](const EMC_STAT& s) { return std::isnan(s.motion.traj.linearUnits); }},
      {"set " + std::to_string(AT(motion.axis[8].homed)) + " uchar 0xff",
       [](const EMC_STAT& s) { return s.motion.axis[8].homed == 255; }},
      {"set " + std::to_string(AT(motion.traj.enabled)) + " bool true",
       [](const EMC_STAT& s) { return s.motion.traj.enabled; }},
      {"set " + std::to_string(AT(task.activeSettings[2])) + " double -1200",
       [](const EMC_STAT& s) { return s.task.activeSettings[2] == -1200.0; }},
      {"set " + std::to_string(AT(task.g5x_offset.c)) + " double 1e-3",
       [](const EMC_STAT& s) { return s.task.g5x_offset.c == 1e-3; }},
      {"set " + std::to_string(AT(task.file)) + " text  two  blanks",
       [](const EMC_STAT& s) { return std::string(s.task.file) == " two  blanks"; }},
      {"set " + std::to_string(AT(task.CNC_Version)) + " text ABCDEFGH",
       [](const EMC_STAT& s) { return std::string(s.task.CNC_Version, 8) == "ABCDEFGH" && s.task.lookback_mode == 0; }},
      {"set " + std::to_string(AT(io.tool.toolTable[55].orientation)) + " int -4",
       [](const EMC_STAT& s) { return s.io.tool.toolTable[55].orientation == -4; }},
      {"set " + std::to_string(AT(task.state)) + " int 4",  // the task's state, not its header's
       [](const EMC_STAT& s) { return s.task.state == 4 && s.task.EmcStatHeader::state == 0; }},
  };
  // One TaskSim serves all the cases, so the values pile up; linearUnits, for one, is set to 25.4
  // and then to nan. Each check therefore runs right after its own line.
  for (const Case& c : cases) {
    TaskSimReply r = sim.control(c.line);
    EXPECT_TRUE(r.ok) << c.line << ": " << r.line;
    EXPECT_TRUE(r.changed) << c.line;
    EXPECT_TRUE(c.check(s)) << c.line;
  }
}

TEST(TaskSim, RefusedLinesChangeNothing) {
  TaskSim sim;
  const std::string mode = std::to_string(AT(task.mode));
  const std::string file = std::to_string(AT(task.file));
  const std::string version = std::to_string(AT(task.CNC_Version));
  const std::string longText(256, 'x');
  // Most lines differ from an accepted one in a single point. Image offsets run from 0 to 12311,
  // so 12312 is the first one outside; 2147483648 is one more than an int holds; 256 is one more
  // than a uchar holds. A text may fill CNC_Version's 8 characters, but 9 are refused rather than
  // cut.
  const std::string lines[] = {
      "set 20000 int 1",          // outside the record
      "set 12312 int 1",          // one past its end
      "set 95 int 1",             // the message's own header
      "set -1 int 1",
      "set " + std::to_string(AT(task.mode) + 1) + " int 1",  // inside a member
      "set " + mode + " double 1",                             // not the member's type
      "set " + mode + " int x",
      "set " + mode + " int 2147483648",
      "set " + mode + " int 1 2",
      "set " + mode + " float 1",
      "set " + mode,
      "set abc int 1",
      "set " + file + " text " + longText,        // 256 characters into 255
      "set " + version + " text ABCDEFGHI",       // 9 into 8
      "set " + std::to_string(AT(motion.traj.enabled)) + " bool 2",
      "set " + std::to_string(AT(motion.axis[0].homed)) + " uchar 256",
      "fill everything",
      "churn maybe",
      "text " + longText,
      "nml-error " + longText,
      "raw",
      "raw five",
      "raw 5 8",        // shorter than a message header
      "raw 5 16385",    // beyond the largest
      "raw 5 64 256",   // a fill beyond a byte
      "raw 5 64 1 2",
      "raw-status 1999",  // no size
      "publish now",
      "commands",
      "commands maybe",
      "hello",
      "",
  };
  for (const std::string& line : lines) {
    // The snapshot is taken anew for each line, so a line that does change something is reported
    // by itself and does not make the later ones fail as well.
    std::vector<unsigned char> before = bytesOf(sim.status());
    TaskSimReply r = sim.control(line);
    EXPECT_FALSE(r.ok) << line;
    EXPECT_EQ(0u, r.line.rfind("error: ", 0)) << line << " -> " << r.line;
    EXPECT_FALSE(r.changed) << line;
    // A refusal must also leave every request to the caller empty: no message to post, no switch
    // of publishing or command reading. The caller can then act on a reply's members without
    // looking at ok first.
    EXPECT_FALSE(r.post.has_value()) << line;
    EXPECT_FALSE(r.statusPost.has_value()) << line;
    EXPECT_FALSE(r.publishing.has_value()) << line;
    EXPECT_FALSE(r.reading.has_value()) << line;
    EXPECT_FALSE(sim.churning()) << line;
    EXPECT_EQ(before, bytesOf(sim.status())) << line;
  }
}

TEST(TaskSim, MessageLinesPostOperatorMessages) {
  TaskSim sim;
  struct Case {
    std::string line;
    NMLTYPE type;
    std::string text;
    bool raw;
  };
  // The first word picks the message type, and the rest after one blank is the text, further
  // blanks included. 255 characters are the longest text accepted; 256 are refused above. A bare
  // word posts an empty text, and a raw type may be negative.
  const Case cases[] = {
      {"error spindle fault", 11, "spindle fault", false},
      {"text hello", 12, "hello", false},
      {"display  two  blanks", 13, " two  blanks", false},
      {"nml-error e", 1, "e", false},
      {"nml-text t", 2, "t", false},
      {"nml-display " + std::string(255, 'd'), 3, std::string(255, 'd'), false},
      {"text", 12, "", false},
      {"raw 5", 5, "", true},
      {"raw -1", -1, "", true},
  };
  for (const Case& c : cases) {
    TaskSimReply r = sim.control(c.line);
    ASSERT_TRUE(r.ok) << c.line << ": " << r.line;
    ASSERT_TRUE(r.post.has_value()) << c.line;
    EXPECT_EQ(c.type, r.post->type) << c.line;
    EXPECT_EQ(c.text, r.post->text) << c.line;
    EXPECT_EQ(c.raw, r.post->raw) << c.line;
    // Posting a message leaves the status alone, so there is nothing to publish for it.
    EXPECT_FALSE(r.changed) << c.line;
  }
}

TEST(TaskSim, RawMessagesPublicationAndCommandReading) {
  TaskSim sim;
  // The third word is the size in bytes, here 16; the fill is left out and defaults to 0.
  TaskSimReply r = sim.control("raw 2 16");
  ASSERT_TRUE(r.post.has_value()) << r.line;
  EXPECT_EQ(2, r.post->type);
  EXPECT_EQ(16, r.post->size);
  EXPECT_EQ(0, r.post->fill);
  // publishing and reading have three states: empty leaves the setting as it is, false stops it
  // and true resumes it. A raw operator message must therefore leave publishing empty.
  EXPECT_FALSE(r.publishing.has_value());

  r = sim.control("raw-status 9999 12320 0x47");
  EXPECT_EQ("ok raw-status 9999", r.line);
  // A raw status travels in statusPost, not in post, because it goes to the status buffer. It also
  // stops publication, or the next regular status would overwrite it.
  ASSERT_TRUE(r.statusPost.has_value());
  EXPECT_FALSE(r.post.has_value());
  EXPECT_EQ(9999, r.statusPost->type);
  EXPECT_EQ(12320, r.statusPost->size);
  EXPECT_EQ(0x47, r.statusPost->fill);
  EXPECT_EQ(std::optional<bool>(false), r.publishing) << "the raw message stands in the buffer";

  r = sim.control("publish");
  EXPECT_EQ(std::optional<bool>(true), r.publishing);
  // Nothing in the status itself is different; changed is set so that the caller writes it out now
  // and the raw message does not stand any longer.
  EXPECT_TRUE(r.changed) << "published at once";
  EXPECT_EQ(std::optional<bool>(false), sim.control("commands hold").reading);
  EXPECT_EQ(std::optional<bool>(true), sim.control("commands read").reading);
}

TEST(TaskSim, FillGivesEveryMemberAValueOfItsOwn) {
  TaskSim sim;
  // The values come from the image offsets: an int gets its offset, a double its offset plus 0.5,
  // and a text the letter m followed by the offset. With debug at 12308 that gives 12308. A member
  // read from the wrong place therefore shows where its value came from.
  ASSERT_TRUE(sim.control("fill").changed);
  const EMC_STAT& s = sim.status();
  EXPECT_EQ(static_cast<int>(AT(task.mode)), s.task.mode);
  EXPECT_EQ(AT(motion.traj.linearUnits) + 0.5, s.motion.traj.linearUnits);
  // The last element of the array has the offset of its own place, so arrays are filled element by
  // element and not with one value.
  EXPECT_EQ(static_cast<int>(AT(motion.synch_do[63])), s.motion.synch_do[63]);
  EXPECT_EQ(AT(io.tool.toolTable[9].offset.w) + 0.5, s.io.tool.toolTable[9].offset.w);
  EXPECT_EQ("m" + std::to_string(AT(task.file)), std::string(s.task.file));
  EXPECT_EQ(static_cast<int>(AT(debug)), s.debug);
  EXPECT_EQ(EMC_TASK_STAT_TYPE, s.task.type) << "headers stay stamped";
  EXPECT_EQ(EMC_AXIS_STAT_TYPE, s.motion.axis[4].type);
}

TEST(TaskSim, ChurnDrawsEveryNumberFromOneCount) {
  TaskSim sim;
  // The control line only switches churning on. The count moves with churn(), so after the two
  // calls below it stands at 2 and every number checked, whether int, unsigned, double or uchar,
  // must be 2. A reader that finds two different numbers in one status has seen a mix of two
  // publications.
  EXPECT_TRUE(sim.control("churn").ok);
  EXPECT_TRUE(sim.churning());
  sim.churn();
  sim.churn();
  const EMC_STAT& s = sim.status();
  EXPECT_EQ(2, s.task.mode);
  EXPECT_EQ(2u, s.task.heartbeat);
  EXPECT_EQ(2.0, s.motion.traj.scale);
  EXPECT_EQ(2.0, s.motion.analog_output[63]);
  EXPECT_EQ(2, s.motion.axis[8].homed);
  EXPECT_EQ(2, s.io.lube.level);
  EXPECT_EQ(2, s.debug);
  EXPECT_EQ(EMC_MOTION_STAT_TYPE, s.motion.type) << "headers stay stamped";
  // Switching off ends the churning state; bare churn, as above, is what turns it on.
  EXPECT_TRUE(sim.control("churn off").ok);
  EXPECT_FALSE(sim.churning());
}

}  // namespace
