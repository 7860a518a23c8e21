// The standard streams' reads and writes on Windows: reads through the C
// library's _read, whose text mode takes CR LF back to a line feed, and
// writes through WriteFile, each line feed made CR LF here, for _write
// would lose the cause of a failure; a console gets UTF-16 text through
// write_to_windows_console.
#ifdef _WIN32

#include <algorithm>
#include <cerrno>
#include <io.h>
#include <iterator>
#include <windows.h>

#include "host_streams.hpp"
#include "windows_console.hpp"

namespace soinsu {

namespace {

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

} // namespace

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

long read_retried(int fd, char* data, std::size_t size, int& error)
{
	const int got = _read(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1U << 30)));
	if (got >= 0) {
		return static_cast<long>(got);
	}
	// A pipe whose writer is gone ends the input: the C runtime says so for
	// ERROR_BROKEN_PIPE, but not for a named pipe's (an MSYS shell's)
	// disconnected other end.
	if (_doserrno == ERROR_PIPE_NOT_CONNECTED) {
		return 0;
	}
	error = read_error_of(fd);
	return -1;
}

void* windows_console_of(int fd)
{
	const DWORD which = fd == 0 ? STD_INPUT_HANDLE : fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
	HANDLE handle = GetStdHandle(which);
	DWORD mode = 0;
	return GetConsoleMode(handle, &mode) != 0 ? handle : nullptr;
}

void write_to_windows_console(output_stream& out, std::wstring_view text)
{
	if (!flush(out)) {
		return;
	}
	const auto console = static_cast<HANDLE>(windows_console_of(out.fd));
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
} // namespace soinsu

#endif
