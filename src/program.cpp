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

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace soinsu {

namespace {

#ifdef _WIN32
constexpr int standard_input = 0;
constexpr int standard_output = 1;
#else
constexpr int standard_input = STDIN_FILENO;
constexpr int standard_output = STDOUT_FILENO;
#endif

// Plain ASCII within 80 columns, for any terminal.
constexpr std::string_view usage_text =
    "Usage: soinsu [--help | --version]\n"
    "\n"
    "Breaks whole numbers into prime factors by trial division. Type a number\n"
    "from 1 to 2147483647 and press Return: soinsu answers with the seconds the\n"
    "work took and the number as a product of prime powers (360 =2^3*3^2*5),\n"
    "then asks again. Enter 0, or any line that does not start with a number,\n"
    "to quit; the end of the input quits too.\n"
    "\n"
    "The messages are Japanese. A terminal gets them in its own character set;\n"
    "pipes and files get Shift_JIS (code page 932) bytes, which\n"
    "  soinsu | iconv -f CP932 -t UTF-8\n"
    "makes readable.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
#ifdef _WIN32
    "More in README.txt, beside soinsu.exe.\n";
#else
    "More in the manual: man soinsu\n";
#endif

constexpr std::string_view version_text = "soinsu 0.40\n";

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

// Writes text to standard output; returns the exit status.
int write_text(std::string_view text)
{
	output_stream out(standard_output);
	put(out, text);
	return close_output(flush(out) ? EXIT_SUCCESS : failed("write error", out.error));
}

// Answers the command line's one option, or says what is wrong with it;
// returns the exit status.
int answer_arguments(int argc, char** argv)
{
	const std::string_view first = argv[1];
	if (argc == 2 && first == "--help") {
		return write_text(usage_text);
	}
	if (argc == 2 && first == "--version") {
		return write_text(version_text);
	}
	const char* wrong = argc > 2 && (first == "--help" || first == "--version") ? argv[2] : argv[1];
	if (wrong[0] == '-' && wrong[1] != '\0') {
		std::fprintf(stderr, "soinsu: unrecognized option '%s'\n", wrong);
	} else {
		std::fprintf(stderr, "soinsu: unexpected argument '%s'\n", wrong);
	}
	std::fputs("Try 'soinsu --help' for more information.\n", stderr);
	return 2;
}

} // namespace

int run_program(int argc, char** argv, factor_step step)
{
	if (argc > 1) {
		return answer_arguments(argc, argv);
	}
#ifdef SIGPIPE
	// A reader that goes away must end the program. Started with SIGPIPE
	// ignored, it would instead go on factoring whatever its input brings
	// and failing every write, for as long as the input lasts: forever,
	// behind "yes | soinsu | head".
	std::signal(SIGPIPE, SIG_DFL);
#endif
#ifdef SIGXFSZ
	// Past a file size limit a write fails with EFBIG, which ends the
	// session as every failed write does, with its message.
	std::signal(SIGXFSZ, SIG_IGN);
#endif
	const terminal_locale terminal = terminal_locale_in_force();
	choose_messages(terminal.charset);

	output_stream out(standard_output);
	input_stream in(standard_input, &out, open_input_source(terminal.editing));
#ifndef _WIN32
	in.at_terminal = isatty(standard_input) != 0 && isatty(standard_output) != 0;
#endif
	const int status = run_console(in, out, step);
	close_input_source();
	return close_output(status);
}

} // namespace soinsu
