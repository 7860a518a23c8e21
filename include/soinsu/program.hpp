// The whole program: the command line, then the console on the standard
// streams.
#pragma once

#include "soinsu/console.hpp"

namespace soinsu {

// Answers the numbers on the command line, --help and --version, refuses
// any other option, and with no argument runs the console on standard
// input and output; step is the factoring step of both; returns the exit
// status.
int run_program(int argc, char** argv, factor_step step = factorize);

} // namespace soinsu
