// The terminal's signals and modes while a typed line is read.
//
// While the line editor reads a line the terminal is in its editing modes,
// which nothing but this program would put back. So every signal whose
// default action ends the program is caught for that time, unless the
// parent left it ignored: its handler records it, and the reader acts on
// the record at every way out of a wait, a read or the line itself: it
// puts the terminal back and raises the signal again with its default
// action, on this process alone (libedit's own handling would send it to
// the whole process group). Those handlers interrupt whatever the program
// is blocked in (a read stopped in the background, an echo held by
// Ctrl-S), as readline's do, so that no signal waits for the terminal. A
// fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP) cannot
// wait: its handler puts the terminal back itself and lets the default
// action have it, so the core and the status stay as they were. Ctrl-Z
// puts the terminal back, stops, and on going on, or at once when the
// kernel discards the stop of an orphaned process group, takes the
// editing modes again; a resize is passed on. The terminal is only ever
// set with SIGTTOU blocked, and never by a job in the background of the
// terminal's session, which would change its shell's terminal.
#include "terminal_signals.hpp"

#ifdef SOINSU_LINE_EDITING

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <iterator>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace soinsu::terminal {

namespace {

int terminal_fd = -1;
termios modes_at_start;
termios editing_modes;
// The editing modes are in force, set by this process since it last put
// the terminal back; read by the fault handler.
volatile std::sig_atomic_t editing = 0;
// The editor's modes of this line have been noted in editing_modes.
bool modes_noted = false;
// The terminal hung up, and its hang-up signal has been given its time.
bool hang_up_awaited = false;
// How long a hung-up terminal's SIGHUP is waited for: it comes from the
// kernel or from the shell a moment after the read that fails.
constexpr timespec hang_up_grace{1, 0};

volatile std::sig_atomic_t ending_signal = 0;
volatile std::sig_atomic_t stop_asked = 0;
volatile std::sig_atomic_t went_on = 0;
volatile std::sig_atomic_t window_changed = 0;

// The signals whose default action ends the program, acted on by the
// reader; SIGXFSZ stays ignored, so that a write past the limit fails.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGUSR1,
    SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
// Ctrl-Z, going on after a stop, and a resize, which the reader acts on.
constexpr int job_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};
// The faults, which end it from their handler.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// Sets the terminal to modes, at once (TCSANOW) or once its output has
// gone (TCSADRAIN), with SIGTTOU blocked, unless this process is in the
// background of the terminal's session; a terminal that is not this
// process's controlling terminal has no background for it. Returns
// whether the modes were set.
bool set_modes(const termios& modes, int when)
{
	sigset_t ttou;
	sigset_t before;
	sigemptyset(&ttou);
	sigaddset(&ttou, SIGTTOU);
	sigprocmask(SIG_BLOCK, &ttou, &before);
	const pid_t foreground = tcgetpgrp(terminal_fd);
	bool set = false;
	if (foreground == getpgrp() || (foreground < 0 && errno == ENOTTY)) {
		int result = 0;
		do {
			result = tcsetattr(terminal_fd, when, &modes);
		} while (result != 0 && errno == EINTR);
		set = result == 0;
	}
	sigprocmask(SIG_SETMASK, &before, nullptr);
	return set;
}

// Puts the terminal back as it was found, if this process changed it, at
// once: output held by Ctrl-S must not keep the program from ending.
void put_back()
{
	if (editing != 0) {
		set_modes(modes_at_start, TCSANOW);
		editing = 0;
	}
}

// Returns whether the terminal is still in the editing modes noted.
bool editing_modes_in_force()
{
	termios now{};
	return tcgetattr(terminal_fd, &now) == 0 && now.c_iflag == editing_modes.c_iflag &&
	       now.c_oflag == editing_modes.c_oflag && now.c_cflag == editing_modes.c_cflag &&
	       now.c_lflag == editing_modes.c_lflag;
}

// Takes the editing modes again when the program goes on after a stop.
void take_editing_modes()
{
	editing = set_modes(editing_modes, TCSADRAIN) ? 1 : 0;
}

void record(int signal_number)
{
	const int saved = errno;
	if (signal_number == SIGTSTP) {
		stop_asked = 1;
	} else if (signal_number == SIGCONT) {
		went_on = 1;
	} else if (signal_number == SIGWINCH) {
		window_changed = 1;
	} else if (ending_signal == 0) {
		ending_signal = signal_number;
	}
	errno = saved;
}

void fault(int signal_number)
{
	put_back();
	signal(signal_number, SIG_DFL);
	raise(signal_number); // taken when the handler returns, or at once for a raised one
}

sigset_t left_ignored; // by the parent, at the start
sigset_t recorded;     // what wait_for_key lets in only while it waits

// Calls each(signal_number) for every signal that ends the program and
// is acted on by the reader, the real-time ones included.
template <class Each> void every_ending_signal(Each each)
{
	for (const int signal_number : ending_signals) {
		each(signal_number);
	}
#ifdef SIGRTMIN
	for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
		each(signal_number);
	}
#endif
}

// Calls each(signal_number, handler) for every signal caught while a line
// is read, with the handler that catches it.
template <class Each> void every_caught_signal(Each each)
{
	every_ending_signal([&](int signal_number) { each(signal_number, record); });
	for (const int signal_number : job_signals) {
		each(signal_number, record);
	}
	for (const int signal_number : fault_signals) {
		each(signal_number, fault);
	}
}

bool is_job_signal(int signal_number)
{
	return std::find(std::begin(job_signals), std::end(job_signals), signal_number) != std::end(job_signals);
}

void install(int signal_number, void (*handler)(int))
{
	if (sigismember(&left_ignored, signal_number) == 1) {
		return;
	}
	struct sigaction action {};
	action.sa_handler = handler;
	// An ending signal must interrupt a read or a write that would go on
	// waiting; a stop, going on and a resize need not.
	action.sa_flags = is_job_signal(signal_number) ? SA_RESTART : 0;
	sigemptyset(&action.sa_mask);
	sigaction(signal_number, &action, nullptr);
}

// Raises signal_number on this process alone with its default action,
// which the mask let through.
void raise_default(int signal_number)
{
	signal(signal_number, SIG_DFL);
	sigset_t only;
	sigemptyset(&only);
	sigaddset(&only, signal_number);
	sigprocmask(SIG_UNBLOCK, &only, nullptr);
	raise(signal_number);
}

// Ends the program by the recorded ending signal, the terminal put back.
[[noreturn]] void end_by(int signal_number)
{
	put_back();
	raise_default(signal_number);
	_exit(128 + signal_number); // not reached: the default action of every ending signal ends the process
}

// Stops the program for a recorded Ctrl-Z, the terminal put back; returns
// on going on, or at once when the kernel discarded the stop.
void stop()
{
	stop_asked = 0;
	put_back();
	raise_default(SIGTSTP);
}

} // namespace

bool remember(int fd)
{
	if (tcgetattr(fd, &modes_at_start) != 0) {
		return false;
	}
	terminal_fd = fd;
	sigemptyset(&left_ignored);
	sigemptyset(&recorded);
	every_caught_signal([](int signal_number, void (*)(int)) {
		struct sigaction before {};
		// A resize and going on are the program's to hear whatever the
		// parent said of them.
		const bool may_stay_ignored = signal_number != SIGCONT && signal_number != SIGWINCH;
		if (may_stay_ignored && sigaction(signal_number, nullptr, &before) == 0 &&
		    before.sa_handler == SIG_IGN) {
			sigaddset(&left_ignored, signal_number);
		}
	});
	every_ending_signal([](int signal_number) { sigaddset(&recorded, signal_number); });
	for (const int signal_number : job_signals) {
		sigaddset(&recorded, signal_number);
	}
	return true;
}

void catch_signals()
{
	modes_noted = false;
	// From here the editor may change the modes at any moment, before its
	// first wait for a key notes them: a fault in between must put them
	// back too, and putting back what is in force already changes nothing.
	editing = 1;
	every_caught_signal(install);
}

void release_signals()
{
	// What comes from here on takes its default action; what came before
	// is acted on now, whichever way the line ended.
	every_caught_signal([](int signal_number, void (*)(int)) { install(signal_number, SIG_DFL); });
	if (const int signal_number = ending_signal; signal_number != 0) {
		editing = 1; // the editor's own restore may have been cut short by the signal
		end_by(signal_number);
	}
	editing = 0; // the editor put its modes away when the line ended
	if (stop_asked != 0) {
		stop();
	}
	went_on = 0;
	window_changed = 0;
}

event wait_for_key(int fd)
{
	for (;;) {
		// The editor has set its modes before its first read of a line: a
		// signal that came before that read must put them back too.
		if (!modes_noted && tcgetattr(fd, &editing_modes) == 0) {
			modes_noted = true;
			editing = 1;
		}
		if (const int signal_number = ending_signal; signal_number != 0) {
			end_by(signal_number);
		}
		if (stop_asked != 0) {
			went_on = 0;
			stop();
			install(SIGTSTP, record);
			// Going on after a stop brings SIGCONT; a stop the kernel
			// discarded brings none, and left the screen as it was.
			const bool stopped = went_on != 0;
			went_on = 0;
			take_editing_modes();
			if (stopped) {
				return event::redraw;
			}
		}
		if (went_on != 0) {
			// SIGCONT with no stop of this program's: after a stop it could
			// not catch (SIGSTOP) the shell has had the terminal and set its
			// own modes, and the line is drawn again; a SIGCONT alone
			// changed nothing, and draws nothing.
			went_on = 0;
			if (!editing_modes_in_force()) {
				take_editing_modes();
				return event::redraw;
			}
		}
		if (window_changed != 0) {
			window_changed = 0;
			return event::resized;
		}
		// The flags are looked at again with the signals held, which only
		// the wait itself lets in: none can slip in before it.
		sigset_t before;
		sigprocmask(SIG_BLOCK, &recorded, &before);
		if (ending_signal != 0 || stop_asked != 0 || went_on != 0 || window_changed != 0) {
			sigprocmask(SIG_SETMASK, &before, nullptr);
			continue;
		}
		pollfd ready{fd, POLLIN, 0};
		const int got = ppoll(&ready, 1, nullptr, &before);
		const int error = errno;
		if (got > 0 && (ready.revents & POLLHUP) != 0 && !hang_up_awaited) {
			// A closed window: its SIGHUP, not the failed read, ends the
			// program, when it comes in time.
			hang_up_awaited = true;
			ppoll(nullptr, 0, &hang_up_grace, &before);
			sigprocmask(SIG_SETMASK, &before, nullptr);
			continue;
		}
		sigprocmask(SIG_SETMASK, &before, nullptr);
		if (got > 0) {
			return event::key_ready;
		}
		if (got < 0 && error != EINTR) {
			errno = error;
			return event::failed;
		}
	}
}

} // namespace soinsu::terminal

#endif
