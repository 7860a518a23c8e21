// The whole program: the command line, then the console on the standard
// streams.
#pragma once

#include "soinsu/console.hpp"

namespace soinsu {

// Answers --help and --version, refuses any other argument, and with none
// runs the console on standard input and output with step as its
// factoring step; returns the exit status.
int run_program(int argc, char** argv, factor_step step = factorize);

} // namespace soinsu
