// The query loop: ask for a number, factor it, report, ask again; a line
// that converts to 0, or the end of input, ends it with status 0. A failed
// read or write ends it with status 1 and one line on standard error.
#include "soinsu/console.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "soinsu/message_output.hpp"
#include "soinsu/report.hpp"

namespace soinsu {

bool read_line(input_stream& in, char (&line_buffer)[line_buffer_size])
{
	constexpr std::size_t kept = line_buffer_size - 1;
	std::size_t length = 0;
	bool any = false;
	bool dropped = false; // bytes past the first 254 are read and let go
	bool ended = false;   // by a line feed
	while (!ended && (in.next < in.filled || refill(in))) {
		any = true;
		const char* start = in.buffer + in.next;
		const std::size_t available = in.filled - in.next;
		const auto* feed = static_cast<const char*>(std::memchr(start, '\n', available));
		const std::size_t span = feed != nullptr ? static_cast<std::size_t>(feed - start) : available;
		const std::size_t taken = std::min(span, kept - length);
		std::memcpy(line_buffer + length, start, taken);
		length += taken;
		dropped = dropped || taken < span;
		ended = feed != nullptr;
		in.next += ended ? span + 1 : span;
	}
	if (ended && !dropped && length > 0 && line_buffer[length - 1] == '\r') {
		--length;
	}
	line_buffer[length] = '\0';
	return any;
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

// Returns the status of a session that ended: 0 once everything written
// has gone out, 1 when some of it could not.
int finish(output_stream& out)
{
	return flush(out) ? EXIT_SUCCESS : report_failure("write error", out.error);
}

// Writes the echo, when there is one, and the line end after it.
void write_echo_line(output_stream& out, std::int32_t echo)
{
	char line[12]; // "2147483647\n"
	char* end = line;
	if (echo != 0) {
		end = std::to_chars(line, line + sizeof line - 1, echo).ptr;
	}
	*end++ = '\n';
	put(out, std::string_view(line, static_cast<std::size_t>(end - line)));
}

} // namespace

int run_console(input_stream& in, output_stream& out, factor_step step)
{
	for (;;) {
		factor_table table;
		clear_factor_table(table);

		write_message(out, message_line::title);
		write_message(out, message_line::instruction);

		char line_buffer[line_buffer_size];
		const bool got_line = read_line(in, line_buffer);
		// Nothing more is read or factored once an answer has been lost,
		// and a line torn by a failed read is no query.
		if (out.error != 0) {
			return report_failure("write error", out.error);
		}
		if (in.error != 0) {
			return report_failure("read error", in.error);
		}
		if (!got_line) {
			if (in.at_terminal) {
				put(out, "\n"); // Ctrl-D leaves the line open, and the shell's prompt would follow on it
			}
			return finish(out);
		}
		// Typing time is not counted; everything from here to the report is.
		const std::int32_t start = clock_ms();
		write_message(out, message_line::progress);
		if (out.error != 0) {
			return report_failure("write error", out.error);
		}

		const std::int32_t value = decimal_value(line_buffer);
		if (value == 0) {
			return finish(out);
		}
		const std::int32_t query_value = std::max(value, 1); // every negative number is factored as 1

		write_echo_line(out, step(query_value, table));
		const std::int32_t end = clock_ms();
		print_report(out, elapsed_between(start, end), query_value, table);
	}
}

} // namespace soinsu
