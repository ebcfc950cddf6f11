// exiftool loads a few hundred Perl modules each time it starts, about a quarter of a second of
// CPU, and the checks against it run it well over a thousand times in each configuration. One
// exiftool kept running (its -stay_open mode, reading one argument a line) answers the commands
// that are exiftool and its plain arguments; a command the shell must interpret (a pipe, a
// redirection, a variable, an argument the argument file would read otherwise) still goes through
// the shell, as does any command of a forked child or of a process whose folder has changed, and
// any command that writes (a running exiftool that has written lists some tags and warnings of
// later files otherwise than a fresh one would).
// VLTEST_NO_RESIDENT_EXIFTOOL set in the environment sends every command through the shell.
#pragma once

#include <optional>
#include <string>

#include "tests/support/testing.h"

namespace vltest {

// The result of `command` run by the resident exiftool, or nothing when the command must go
// through the shell (or the resident exiftool cannot run). Standard error is put before standard
// output when merged, where exiftool's own buffering puts it for all but very long listings.
std::optional<CommandResult> RunByResidentExifTool(const std::string& command, bool mergeStderr);

}  // namespace vltest
