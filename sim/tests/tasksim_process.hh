// tasksim as a child process of a test, with its standard input and output on pipes.

#ifndef SIM_TESTS_TASKSIM_PROCESS_HH
#define SIM_TESTS_TASKSIM_PROCESS_HH

#include <string>

#include "testing/process/child_process.h"

#ifndef TASKSIM
#error "TASKSIM must name the tasksim program"
#endif

class TaskSimProcess : public ChildProcess {
 public:
  explicit TaskSimProcess(const char* nmlFile) : ChildProcess({TASKSIM, nmlFile}) {}

  // Sends a control line and answers the line it gets back.
  std::string control(const std::string& line) {
    send(line);
    return nextLine();
  }
};

#endif
