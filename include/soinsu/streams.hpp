// The program's own standard input and output: a line writer and a line
// reader over descriptors, for its answers, its messages and the lines it
// reads (a line editor reads and draws on the terminal itself).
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

// A source of lines that sits above the reader, in place of read(2) on
// its descriptor: it reads one line, its line feed included, into buffer
// (cut to size bytes), and returns its length, 0 at the end of the
// input, or -1 with error set.
using line_source = long (*)(char* buffer, std::size_t size, int& error);

struct input_stream {
	// cppcheck-suppress uninitMemberVar
	input_stream(int descriptor, output_stream* tied_to, line_source lines = nullptr)
	    : fd(descriptor), tied(tied_to), source(lines)
	{
	}

	int fd;
	output_stream* tied;      // flushed before every refill; may be null
	line_source source;       // nullptr: the descriptor itself is read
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
int report_failure(const char* what, int error);

} // namespace soinsu
