// The query loop: ask for a number, factor it, report, ask again; a line
// that converts to 0, or the end of input, ends the process with status 0.
// A failed read of standard input or write to standard output ends it with
// status 1 and one line on standard error.
#include "soinsu/console.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "soinsu/factorize.hpp"
#include "soinsu/messages.hpp"
#include "soinsu/report.hpp"

namespace soinsu {

bool read_line(std::FILE* stream, char (&line_buffer)[line_buffer_size])
{
	constexpr std::size_t kept = line_buffer_size - 1;
	std::size_t length = 0;
	bool dropped = false; // bytes past the first 254 are read and let go
	int c = std::getc(stream);
	if (c == EOF) {
		line_buffer[0] = '\0';
		return false;
	}
	for (; c != EOF && c != '\n'; c = std::getc(stream)) {
		if (length < kept) {
			line_buffer[length++] = static_cast<char>(c);
		} else {
			dropped = true;
		}
	}
	if (c == '\n' && !dropped && length > 0 && line_buffer[length - 1] == '\r') {
		--length;
	}
	line_buffer[length] = '\0';
	return true;
}

namespace {

// The white space of the C locale; never a byte from 80 to FF.
bool is_space(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c)
{
	return c >= '0' && c <= '9';
}

} // namespace

std::int32_t decimal_value(const char* text)
{
	// Past 2^31 nothing changes: every larger magnitude clamps alike.
	constexpr std::uint64_t saturated = std::uint64_t{1} << 31;

	const char* p = text;
	while (is_space(*p)) {
		++p;
	}
	const bool negative = *p == '-';
	if (*p == '+' || *p == '-') {
		++p;
	}
	std::uint64_t magnitude = 0;
	for (; is_digit(*p); ++p) {
		magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
		if (magnitude > saturated) {
			magnitude = saturated;
		}
	}
	if (negative) {
		return static_cast<std::int32_t>(std::uint32_t{0} - static_cast<std::uint32_t>(magnitude));
	}
	return magnitude < saturated ? static_cast<std::int32_t>(magnitude) : INT32_MAX;
}

std::int32_t clock_ms()
{
	const auto now = std::chrono::steady_clock::now().time_since_epoch();
	const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
	return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms));
}

std::int32_t elapsed_between(std::int32_t start, std::int32_t end)
{
	return static_cast<std::int32_t>(static_cast<std::uint32_t>(end) - static_cast<std::uint32_t>(start));
}

namespace {

// Says on standard error which stream failed and why, and ends the process
// with status 1.
[[noreturn]] void fail(const char* what, int error)
{
	std::fprintf(stderr, "soinsu: %s: %s\n", what, std::strerror(error != 0 ? error : EIO));
	std::exit(EXIT_FAILURE);
}

// Ends the process when a write to standard output has failed since the
// last check; otherwise clears errno, so that the next failed write is the
// one it holds when the next check finds the error.
void check_output()
{
	if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
		fail("write error", errno);
	}
	if (messages_lost()) {
		fail("write error", EIO);
	}
	errno = 0;
}

// Ends the process with status 0 once everything written has gone out,
// or with status 1 when some of it could not.
[[noreturn]] void finish()
{
	check_output();
	if (std::fclose(stdout) != 0) {
		fail("write error", errno);
	}
	std::exit(EXIT_SUCCESS);
}

} // namespace

void run_console()
{
#ifdef SIGPIPE
	// A reader that goes away must end the program. Started with SIGPIPE
	// ignored, it would instead go on factoring whatever its input brings
	// and failing every write, for as long as the input lasts: forever,
	// behind "yes | soinsu | head".
	std::signal(SIGPIPE, SIG_DFL);
#endif
	// Every line goes out at its line end, so whoever drives the program
	// through a pipe sees the instruction line before it answers. The
	// Windows C library treats line buffering as full buffering; there the
	// stream writes at once instead.
#ifdef _WIN32
	std::setvbuf(stdout, nullptr, _IONBF, 0);
#else
	std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
#endif
	choose_messages();

	for (;;) {
		working_value = 0;
		factor_table table;
		clear_factor_table(table);

		write_message(message_line::title);
		write_message(message_line::instruction);

		// Nothing more is read once an answer has been lost.
		check_output();
		char line_buffer[line_buffer_size];
		const bool got_line = read_line(stdin, line_buffer);
		if (std::ferror(stdin) != 0) {
			fail("read error", errno); // even mid-line: a torn line is no query
		}
		if (!got_line) {
			finish();
		}
		// Typing time is not counted; everything from here to the report is.
		const std::int32_t start = clock_ms();
		write_message(message_line::progress);

		working_value = decimal_value(line_buffer);
		if (working_value == 0) {
			finish();
		}
		if (working_value < 1) {
			working_value = 1; // every negative number is factored as 1
		}
		const std::int32_t query_value = working_value;

		factorize(query_value, table);
		std::fputs("\n", stdout); // ends the echo's line, or an empty one
		const std::int32_t end = clock_ms();
		print_report(elapsed_between(start, end), query_value, table);
	}
}

} // namespace soinsu
