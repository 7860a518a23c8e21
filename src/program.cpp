// The program's start: the command line, then the console on the
// standard streams, set up as a session needs them.
#include "soinsu/program.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "line_editor.hpp"
#include "soinsu/messages.hpp"
#include "soinsu/terminal_text.hpp"
#include "usage.hpp"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace soinsu {

namespace {

// Closes standard output after a run that ended with status; returns the
// status, made 1 when the close fails.
int close_output(int status)
{
#ifndef _WIN32
	// A file system may report a failed write only when the file is
	// closed. EINTR there leaves the descriptor closed, its data written.
	if (status == EXIT_SUCCESS && close(standard_output) != 0 && errno != EINTR) {
		return failed("write error", errno);
	}
#endif
	return status;
}

} // namespace

int run_program(int argc, char** argv, factor_step step)
{
#ifdef SIGPIPE
	// A reader that goes away must end the program. Started with SIGPIPE
	// ignored, it would instead go on factoring whatever its input brings
	// and failing every write, for as long as the input lasts: forever,
	// behind "yes | soinsu | head".
	std::signal(SIGPIPE, SIG_DFL);
#endif
#ifdef SIGXFSZ
	// Past a file size limit a write fails with EFBIG, which ends the
	// program as every failed write does, with its message.
	std::signal(SIGXFSZ, SIG_IGN);
#endif
	if (argc > 1) {
		if (const int status = answer_arguments(argc, argv, step); status != session_asked) {
			return close_output(status);
		}
	}
	const terminal_locale terminal = terminal_locale_in_force(standard_output);
	choose_messages(terminal.charset);

	output_stream out(standard_output);
	input_stream in(standard_input, &out, open_input_source(terminal.editing));
#ifndef _WIN32
	in.at_terminal = typed_at_terminal();
#endif
	const int status = run_console(in, out, step);
	close_input_source();
	return close_output(status);
}

} // namespace soinsu
