// The answers to a command line that holds arguments: the numbers on it
// factored, --help, --version, and the errors, in the reader's language.
#pragma once

#include "soinsu/factorize.hpp"

namespace soinsu {

// Returns whether the user reads Japanese: the first of LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG that is set names Japanese ("ja", "ja_JP.UTF-8"),
// installed or not; on Windows, the user's interface language is Japanese.
bool japanese_reader();

// What answer_arguments returns for a command line that holds no number
// and no option but "--": the session is run, as with no arguments.
inline constexpr int session_asked = -1;

// Answers a command line of argc > 1 arguments: the help or the version
// on standard output; or each NUMBER's product line (factored by step) on
// standard output, and what is not a number on standard error; or, for an
// unknown option or an argument beside --help or --version, the usage
// error on standard error before anything else; returns the exit status
// (1 when an argument was no number or a write failed, 2 for a usage
// error), or session_asked.
int answer_arguments(int argc, char** argv, factor_step step);

} // namespace soinsu
