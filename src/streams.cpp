// The line writer and the line reader of the standard streams: the
// program's answers and messages, and the lines read by default, go
// through here, each host's own reads and writes being posix_streams.cpp's
// or windows_streams.cpp's. The line editors read the terminal themselves,
// and libedit draws the line through stdio.
#include "soinsu/streams.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_streams.hpp"

namespace soinsu {

bool flush(output_stream& out)
{
	if (out.error == 0 && out.pending > 0) {
		out.error = write_all(out.fd, out.buffer, out.pending);
	}
	out.pending = 0;
	return out.error == 0;
}

void put(output_stream& out, std::string_view text)
{
	if (out.error != 0) {
		return;
	}
	if (text.size() > sizeof out.buffer - out.pending) {
		if (!flush(out)) {
			return;
		}
		if (text.size() > sizeof out.buffer) {
			out.error = write_all(out.fd, text.data(), text.size());
			return;
		}
	}
	std::memcpy(out.buffer + out.pending, text.data(), text.size());
	out.pending += text.size();
	if (text.find('\n') != std::string_view::npos) {
		flush(out);
	}
}

namespace {

// Returns the description of an error that a read or write of the
// standard streams can meet, worded alike on every host (musl's "I/O
// error" is glibc's, Windows' and macOS's "Input/output error"); the C
// library's own for the rest.
const char* description(int error)
{
	switch (error) {
	case EIO:
		return "Input/output error";
	case ENOMEM:
		return "Cannot allocate memory";
#ifdef EDQUOT
	case EDQUOT:
		return "Disk quota exceeded";
#endif
	default:
		return std::strerror(error);
	}
}

} // namespace

int report_failure(const char* what, int error)
{
	std::fprintf(stderr, "soinsu: %s: %s\n", what, description(error));
	return EXIT_FAILURE;
}

bool refill(input_stream& in)
{
	in.next = 0;
	in.filled = 0;
	if (in.ended || in.error != 0) {
		return false;
	}
	// The prompt must be out before the program waits for an answer, and
	// nothing more is read once an answer has been lost.
	if (in.tied != nullptr && !flush(*in.tied)) {
		return false;
	}
	const long got = in.source != nullptr ? in.source(in.buffer, sizeof in.buffer, in.error)
	                                      : read_retried(in.fd, in.buffer, sizeof in.buffer, in.error);
	if (got <= 0) {
		in.ended = got == 0;
		return false;
	}
	in.filled = static_cast<std::size_t>(got);
	return true;
}

} // namespace soinsu
