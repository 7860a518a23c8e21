// The answers to a command line that holds arguments: --help, --version
// and the usage errors, in the reader's language.
#pragma once

namespace soinsu {

// Returns whether the user reads Japanese: the first of LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG that is set names Japanese ("ja", "ja_JP.UTF-8"),
// installed or not; on Windows, the user's interface language is Japanese.
bool japanese_reader();

// Answers a command line of argc > 1 arguments: the help or the version
// on standard output, or what is wrong on standard error; returns the exit
// status, 2 for a usage error.
int answer_arguments(int argc, char** argv);

} // namespace soinsu
