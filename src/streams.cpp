// The line writer and the line reader: every byte the program reads or
// writes on its standard streams goes through here.
//
// On POSIX hosts both sit on read(2) and write(2). EINTR is retried, a
// short write continued, and EAGAIN (a descriptor left non-blocking by
// whoever handed it over) waits in poll until the descriptor is ready. On
// Windows reads go through the C library's _read, whose text mode takes
// CR LF back to a line feed, and writes through WriteFile, each line feed
// made CR LF here, for _write would lose the cause of a failure; a console
// gets UTF-16 text through put_console.
#include "soinsu/streams.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console_streams.hpp"

#ifdef _WIN32
#include <io.h>
#include <iterator>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace soinsu {

namespace {

#ifndef _WIN32

// Waits until fd is ready for events; false when poll itself fails.
bool wait_until_ready(int fd, short events)
{
	pollfd ready{fd, events, 0};
	for (;;) {
		if (poll(&ready, 1, -1) >= 0) {
			return true;
		}
		if (errno != EINTR) {
			return false;
		}
	}
}

#else

// Returns the error number for a Win32 error code; fallback for a code
// without one of its own.
int error_number_of(DWORD code, int fallback)
{
	switch (code) {
	case ERROR_BROKEN_PIPE:
	case ERROR_NO_DATA:
	case ERROR_PIPE_NOT_CONNECTED:
		return EPIPE;
	case ERROR_DISK_FULL:
	case ERROR_HANDLE_DISK_FULL:
		return ENOSPC;
	case ERROR_INVALID_HANDLE:
		return EBADF;
	case ERROR_ACCESS_DENIED:
		return EACCES;
	case ERROR_DIRECTORY:
		return EISDIR;
	default:
		return fallback != 0 ? fallback : EIO;
	}
}

// Returns the error number for a failed read of fd: a read that the
// handle does not do at all (ERROR_INVALID_FUNCTION) is a directory's, or
// else a handle's that is closed or reads nothing. (Wine reports a closed
// standard input as a directory too.)
int read_error_of(int fd)
{
	if (_doserrno != ERROR_INVALID_FUNCTION) {
		return error_number_of(_doserrno, errno);
	}
	FILE_BASIC_INFO basic{};
	const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
	const bool directory = GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) != 0 &&
	                       (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
	return directory ? EISDIR : EBADF;
}

// Writes all size bytes of data to fd as the C library's text mode would,
// each line feed as CR LF, but through WriteFile itself: _write loses the
// cause of a failure in text mode (EINVAL, and no Win32 error, for a full
// disk); returns 0, or the error number of the write that failed.
int write_all(int fd, const char* data, std::size_t size)
{
	const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
	if (handle == INVALID_HANDLE_VALUE) {
		return EBADF;
	}
	char chunk[2 * stream_buffer_size];
	while (size > 0) {
		std::size_t taken = 0;
		const std::size_t used = copy_with_crlf(data, size, chunk, sizeof chunk, taken);
		for (std::size_t sent = 0; sent < used;) {
			DWORD written = 0;
			if (WriteFile(handle, chunk + sent, static_cast<DWORD>(used - sent), &written, nullptr) == 0) {
				return error_number_of(GetLastError(), EIO);
			}
			if (written == 0) {
				return EIO;
			}
			sent += written;
		}
		data += taken;
		size -= taken;
	}
	return 0;
}

#endif

#ifndef _WIN32

// Writes all size bytes of data to fd; returns 0, or the error number of
// the write that failed.
int write_all(int fd, const char* data, std::size_t size)
{
	while (size > 0) {
		const ssize_t written = write(fd, data, size);
		if (written < 0) {
			if (errno == EINTR) {
				continue;
			}
			if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_ready(fd, POLLOUT)) {
				continue;
			}
			return errno != 0 ? errno : EIO;
		}
		if (written == 0) {
			return EIO; // write(2) moves at least a byte of a non-empty buffer, or fails
		}
		data += written;
		size -= static_cast<std::size_t>(written);
	}
	return 0;
}

#endif

} // namespace

long read_retried(int fd, char* data, std::size_t size, int& error)
{
	for (;;) {
#ifdef _WIN32
		const int got = _read(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1U << 30)));
#else
		const ssize_t got = read(fd, data, size);
#endif
		if (got >= 0) {
			return static_cast<long>(got);
		}
#ifndef _WIN32
		if (errno == EINTR) {
			continue;
		}
		if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_ready(fd, POLLIN)) {
			continue;
		}
		error = errno != 0 ? errno : EIO;
#else
		// A pipe whose writer is gone ends the input: the C runtime says so
		// for ERROR_BROKEN_PIPE, but not for a named pipe's (an MSYS shell's)
		// disconnected other end.
		if (_doserrno == ERROR_PIPE_NOT_CONNECTED) {
			return 0;
		}
		error = read_error_of(fd);
#endif
		return -1;
	}
}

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

#ifdef _WIN32
void* console_of(int fd)
{
	const DWORD which = fd == 0 ? STD_INPUT_HANDLE : fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
	HANDLE handle = GetStdHandle(which);
	DWORD mode = 0;
	return GetConsoleMode(handle, &mode) != 0 ? handle : nullptr;
}

void put_console(output_stream& out, std::wstring_view text)
{
	if (!flush(out)) {
		return;
	}
	const auto console = static_cast<HANDLE>(console_of(out.fd));
	wchar_t chunk[2 * stream_buffer_size];
	while (!text.empty()) {
		std::size_t taken = 0;
		const std::size_t used = copy_with_crlf(text.data(), text.size(), chunk, std::size(chunk), taken);
		DWORD written = 0;
		if (console == nullptr ||
		    WriteConsoleW(console, chunk, static_cast<DWORD>(used), &written, nullptr) == 0 ||
		    written != used) {
			out.error = EIO;
			return;
		}
		text.remove_prefix(taken);
	}
}
#endif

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

#ifndef _WIN32
bool typed_at_terminal()
{
	return isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
}
#endif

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
