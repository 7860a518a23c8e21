// The program's start: the command line, then the console on the
// standard streams, set up as a session needs them.
#include "soinsu/program.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "command_line.hpp"
#include "input_source.hpp"
#include "soinsu/message_output.hpp"
#include "soinsu/terminal_locale.hpp"
#include "soinsu/terminal_text.hpp"

#ifdef _WIN32
#include <io.h>
#include <memory>
#include <string>
#include <vector>
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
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
		return report_failure("write error", errno);
	}
#endif
	return status;
}

#ifdef _WIN32

// The command line as it was typed, each argument in UTF-8: the char
// arguments main is given are in the ANSI code page, best-fit mapped, in
// which a full-width ３ or a curly quote arrives as its ASCII look-alike.
struct wide_command_line {
	std::vector<std::string> arguments;
	std::vector<char*> pointers;

	// Reads the process's command line; keeps argv when Windows cannot.
	wide_command_line(int& argc, char**& argv)
	{
		int count = 0;
		const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(
		    CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
		if (wide == nullptr || count < 1) {
			return;
		}
		for (int at = 0; at < count; ++at) {
			const wchar_t* argument = wide.get()[at];
			const int length = WideCharToMultiByte(CP_UTF8, 0, argument, -1, nullptr, 0, nullptr, nullptr);
			// length counts the terminating zero, which the string keeps apart.
			std::string utf8(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
			WideCharToMultiByte(CP_UTF8, 0, argument, -1, utf8.data(), length, nullptr, nullptr);
			utf8.resize(utf8.size() - 1);
			arguments.push_back(std::move(utf8));
		}
		for (std::string& argument : arguments) {
			pointers.push_back(argument.data());
		}
		pointers.push_back(nullptr);
		argc = count;
		argv = pointers.data();
	}
};

#endif

} // namespace

int run_program(int argc, char** argv, factor_step step)
{
#ifdef _WIN32
	const wide_command_line typed(argc, argv);
#endif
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
