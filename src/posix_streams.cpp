// The standard streams' reads and writes on POSIX hosts, on read(2) and
// write(2): EINTR is retried, a short write continued, and EAGAIN (a
// descriptor left non-blocking by whoever handed it over) waits in poll
// until the descriptor is ready.
#ifndef _WIN32

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "host_streams.hpp"
#include "input_source.hpp"

namespace soinsu {

namespace {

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

} // namespace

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

long read_retried(int fd, char* data, std::size_t size, int& error)
{
	for (;;) {
		const ssize_t got = read(fd, data, size);
		if (got >= 0) {
			return static_cast<long>(got);
		}
		if (errno == EINTR) {
			continue;
		}
		if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_ready(fd, POLLIN)) {
			continue;
		}
		error = errno != 0 ? errno : EIO;
		return -1;
	}
}

bool typed_at_terminal()
{
	return isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
}

} // namespace soinsu

#endif
