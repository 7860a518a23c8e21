// The program's own standard input and output: a line writer and a line
// reader over descriptors, which own every read and write the program
// makes.
//
// Output is line-buffered: what is put goes out at the line end it holds,
// and everything pending goes out before the reader asks its source for
// more, so a prompt is always visible while the program waits. A write
// interrupted by a signal is retried, a short one continued, and one on a
// non-blocking descriptor that is not ready waits until it is. The first
// write that truly fails ends all output: what went out is an exact prefix
// of the whole, and the stream keeps that failure's error number.
#pragma once

#include <cstddef>
#include <string_view>

namespace soinsu {

// The standard streams' descriptors, the same on POSIX hosts and Windows.
inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// 4096 bytes of pending output or of input read ahead; a line of output is
// never longer than a few hundred bytes.
inline constexpr std::size_t stream_buffer_size = 4096;

struct output_stream {
	// The buffer is written before it is read, so it is left uninitialized.
	// cppcheck-suppress uninitMemberVar
	explicit output_stream(int descriptor) : fd(descriptor)
	{
	}

	int fd;
	int error = 0; // the first failed write's error number; 0 while none has failed
	std::size_t pending = 0;
	char buffer[stream_buffer_size];
};

// Appends text to out, and sends all that is pending when text holds a
// line feed; does nothing once a write has failed.
void put(output_stream& out, std::string_view text);

// Sends everything pending; returns false when a write has failed, now or
// before.
bool flush(output_stream& out);

#ifdef _WIN32
// Writes text to the console on out, after everything pending.
void put_console(output_stream& out, const wchar_t* text);

// Returns the console (a HANDLE) that standard stream fd, 0, 1 or 2, is
// attached to, or nullptr when it is redirected.
void* console_of(int fd);
#else
// Returns whether the session is typed at a terminal that shows its
// answers too: standard input and output both terminals.
bool typed_at_terminal();
#endif

// Copies text, size characters, into out, which holds capacity, each line
// feed after a carriage return, as Windows text ends its lines; stops
// before a character that does not fit; returns how many it wrote, and in
// taken how many it took.
template <class Char>
std::size_t copy_with_crlf(const Char* text, std::size_t size, Char* out, std::size_t capacity,
                           std::size_t& taken)
{
	std::size_t used = 0;
	for (taken = 0; taken < size; ++taken) {
		const bool line_feed = text[taken] == Char('\n');
		if (used + (line_feed ? 2 : 1) > capacity) {
			break;
		}
		if (line_feed) {
			out[used++] = Char('\r');
		}
		out[used++] = text[taken];
	}
	return used;
}

// Where the reader gets its bytes.
enum class input_source {
	descriptor,  // read(2), or the C library's _read on Windows
	typed_lines, // libedit on a terminal, or a Windows console read as UTF-16
};

struct input_stream {
	// cppcheck-suppress uninitMemberVar
	input_stream(int descriptor, output_stream* tied_to, input_source from = input_source::descriptor)
	    : fd(descriptor), tied(tied_to), source(from)
	{
	}

	int fd;
	output_stream* tied; // flushed before every refill; may be null
	input_source source;
	bool at_terminal = false; // typed at a POSIX terminal that shows the output too
	int error = 0;            // the failed read's error number; 0 while none has failed
	bool ended = false;
	std::size_t next = 0;
	std::size_t filled = 0;
	char buffer[stream_buffer_size];
};

// Reads what fd has, up to size bytes, into data: a read that a signal
// interrupted is made again, and one that would block waits for input;
// returns the count, 0 at the end of the input, or -1 with error set.
long read_retried(int fd, char* data, std::size_t size, int& error);

// Reads more of the input into in's empty buffer; returns false at the
// end of the input, after a failed read, or when the tied output has
// failed (nothing more is read once an answer has been lost).
bool refill(input_stream& in);

// Says on standard error what failed ("write error", "read error") and why,
// in one line; returns exit status 1.
int failed(const char* what, int error);

} // namespace soinsu
