// A Python program kept running for a test that asks it many small things: Python and Pillow
// take about a quarter of a second to start, and a test that asks after every one of hundreds of
// replays would spend most of its time starting them. The program reads one request a line on
// its standard input and answers each with one line on its standard output; its standard error
// is the test's.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace vltest {

class ResidentPython {
 public:
  // Starts the interpreter on the script file (unbuffered, so that each answer arrives at once).
  ResidentPython(const std::string& python, const std::string& script);
  ~ResidentPython();
  ResidentPython(const ResidentPython&) = delete;
  ResidentPython& operator=(const ResidentPython&) = delete;

  // Sends one request (a line, without its line break) and gives back the answer line, or
  // nothing when the program has ended or could not start.
  std::optional<std::string> Ask(const std::string& request);

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string pending_;  // what was read past the last answer
};

}  // namespace vltest
