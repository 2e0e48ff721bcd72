/*
 * Rewrites an NML configuration with keys of this process, saves it under /tmp and cleans up the
 * System V shared memory and semaphores under those keys. The constructor collects the keys that
 * the later counting and removal work through. Removal runs both before use and at destruction,
 * and a move hands that duty to the new object.
 */
#include "nml_test_file.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Keys of this process: its pid in the middle bits, a running number of configurations below, so
// that configurations of one process never share a key and none meets the fixed keys of the machine.
key_t nextKeyBase() {
  static int configurations = 0;
  int n = configurations++;
  // The low four bits stay zero for the buffer index: pid 0x1234 with n = 1 gives 0x4E123410, and
  // its buffers use up to 0x4E12341F.
  return static_cast<key_t>(0x4E000000 | ((getpid() & 0xFFFF) << 8) | ((n & 0xF) << 4));
}

}  // namespace

NmlTestFile::NmlTestFile(const std::string& text, const std::string& stem) {
  key_t base = nextKeyBase();
  std::istringstream in(text);
  std::ostringstream out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.size() >= 10 && f[0] == "B") {
      // A 17th buffer would run into the key range of the next configuration.
      if (keys_.size() >= 16) throw std::runtime_error("more than 16 buffers in " + stem);
      key_t key = base + static_cast<key_t>(keys_.size());
      keys_.push_back(key);
      f[9] = std::to_string(key);
      line.clear();
      for (const std::string& w : f) line += (line.empty() ? "" : " ") + w;
    }
    out << line << '\n';
  }
  text_ = out.str();
  path_ = "/tmp/" + stem + "_" + std::to_string(getpid()) + "_" + std::to_string(base & 0xFF) + ".nml";
  std::ofstream(path_) << text_;
  // A killed process that had the same pid may have left segments under these keys.
  removeSegments();
}

NmlTestFile NmlTestFile::copyOf(const std::string& path, const std::string& stem) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  return NmlTestFile(text.str(), stem);
}

NmlTestFile::NmlTestFile(NmlTestFile&& other) noexcept
    : path_(std::move(other.path_)), text_(std::move(other.text_)), keys_(std::move(other.keys_)) {
  // The moved-from object is still destroyed, and must not delete the file or segments it handed
  // over.
  other.path_.clear();
  other.keys_.clear();
}

NmlTestFile::~NmlTestFile() {
  removeSegments();
  if (!path_.empty()) std::remove(path_.c_str());
}

int NmlTestFile::segmentsLeft() const {
  int n = 0;
  for (key_t key : keys_) {
    // Size 0 and no flags only look the key up and create nothing; a buffer can count twice, for
    // memory and semaphore.
    if (shmget(key, 0, 0) >= 0) ++n;
    if (semget(key, 0, 0) >= 0) ++n;
  }
  return n;
}

void NmlTestFile::removeSegments() const {
  for (key_t key : keys_) {
    int shm = shmget(key, 0, 0);
    if (shm >= 0) shmctl(shm, IPC_RMID, nullptr);
    int sem = semget(key, 0, 0);
    if (sem >= 0) semctl(sem, 0, IPC_RMID);
  }
}
