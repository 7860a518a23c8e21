// Preloaded into soinsu by the terminal tests (LD_PRELOAD) to make the
// moments they need happen every time, where strace cannot be used (a
// traced stop never reaches the job's shell) or Linux never fails:
//   SOINSU_SHIM_READ_DELAY_MS=N  each read of a terminal returns N ms
//                                after it has read its bytes
//   SOINSU_SHIM_FAIL_TCSANOW=1   the first tcsetattr with TCSANOW fails
//                                with EINTR, as a signal could make it
//   SOINSU_SHIM_SIGTERM_IN_DRAIN=N  SIGTERM comes during the N-th
//                                tcsetattr that waits for the output to
//                                drain (TCSADRAIN), which then fails, the
//                                modes not set: with EIO, for libedit
//                                tries again on EINTR, but not every
//                                libedit does
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <termios.h>
#include <unistd.h>

namespace {

template <class Function> Function next(const char* name)
{
	return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Sleeps for ms milliseconds, a signal's handler in between or not.
void pause_for(long ms)
{
	timespec left{ms / 1000, (ms % 1000) * 1000000};
	while (nanosleep(&left, &left) != 0 && errno == EINTR) {
	}
}

bool tcsanow_failed = false;
long drains = 0;

} // namespace

// glibc declares these with reserved names for their parameters.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t read(int fd, void* buffer, size_t size)
{
	static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
	const ssize_t got = real(fd, buffer, size);
	const char* delay = std::getenv("SOINSU_SHIM_READ_DELAY_MS");
	if (got > 0 && delay != nullptr && isatty(fd) != 0) {
		const int saved = errno;
		pause_for(std::strtol(delay, nullptr, 10));
		errno = saved;
	}
	return got;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int tcsetattr(int fd, int when, const termios* modes)
{
	static const auto real = next<int (*)(int, int, const termios*)>("tcsetattr");
	if (when == TCSANOW && !tcsanow_failed && std::getenv("SOINSU_SHIM_FAIL_TCSANOW") != nullptr) {
		tcsanow_failed = true;
		errno = EINTR;
		return -1;
	}
	if (const char* cut = std::getenv("SOINSU_SHIM_SIGTERM_IN_DRAIN");
	    when == TCSADRAIN && cut != nullptr && ++drains == std::strtol(cut, nullptr, 10)) {
		kill(getpid(), SIGTERM); // handled before kill returns, as in the wait for the drain
		errno = EIO;
		return -1;
	}
	return real(fd, when, modes);
}
