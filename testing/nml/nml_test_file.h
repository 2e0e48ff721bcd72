// An NML configuration for one test: the text of a configuration with every buffer's shared-memory
// key replaced by a key of the test process, written to a file of its own. Test runs of several
// checkouts on one machine so keep to their own segments, and whatever a failed or killed run left
// is removed with the file.

#ifndef TESTING_NML_TEST_FILE_H
#define TESTING_NML_TEST_FILE_H

#include <sys/types.h>

#include <string>
#include <vector>

class NmlTestFile {
 public:
  // `text` is a configuration; `stem` names the file. Buffer lines ("B name type host size neut
  // old buffer# max_proc key ...") get keys of this process, one per buffer, in their order.
  NmlTestFile(const std::string& text, const std::string& stem);
  // A copy of the configuration in `path`.
  static NmlTestFile copyOf(const std::string& path, const std::string& stem);
  ~NmlTestFile();
  NmlTestFile(NmlTestFile&& other) noexcept;
  NmlTestFile(const NmlTestFile&) = delete;
  NmlTestFile& operator=(const NmlTestFile&) = delete;

  const char* path() const { return path_.c_str(); }
  const std::string& text() const { return text_; }
  // The keys given to the buffers, in the order of their lines.
  const std::vector<key_t>& keys() const { return keys_; }
  // Shared-memory segments and semaphores of these keys that exist now.
  int segmentsLeft() const;
  // Removes every segment and semaphore of these keys.
  void removeSegments() const;

 private:
  NmlTestFile() = default;
  std::string path_;
  std::string text_;
  std::vector<key_t> keys_;
};

#endif
