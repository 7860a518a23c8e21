// The terminal's signals and modes while a typed line is read.
//
// While the line editor reads a line the terminal is in its editing modes,
// which nothing but this program would put back. So every signal whose
// default action ends the program is caught for that time: the reader
// puts the terminal back and raises the signal again with its default
// action, on this process alone (libedit's own handling would send it to
// the whole process group). Those handlers interrupt whatever the program
// is blocked in (a read stopped in the background, an echo held by
// Ctrl-S), as readline's do, so that no signal waits for the terminal.
// A fault's handler lets the default action have it once the terminal is
// back, so the core and the status stay as they were. Ctrl-Z puts the
// terminal back, stops, and on going on, or at once when the kernel
// discards the stop of an orphaned process group, takes the editing modes
// again; a resize is passed on.
#include "terminal_signals.hpp"

#ifdef SOINSU_LINE_EDITING

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <iterator>
#include <optional>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace soinsu::terminal {

namespace {

// What the handlers record, for the reader to act on.
struct signal_record {
	volatile std::sig_atomic_t ending = 0; // the first ending signal
	volatile std::sig_atomic_t stop_asked = 0;
	volatile std::sig_atomic_t continued = 0;
	volatile std::sig_atomic_t resized = 0;
};

// The terminal as this program found it and as the editor set it.
struct terminal_state {
	int fd = -1;
	termios found{};
	termios editing{}; // the editor's modes for this line, once noted
	bool editing_noted = false;
	// This process's modes are in force: set before the editor may change
	// them, cleared once the found ones are back (put_back has set them, or
	// the editor has at the line's end); read by the fault handler.
	volatile std::sig_atomic_t ours_in_force = 0;
	// The terminal hung up, and its hang-up signal has been given its time.
	bool hang_up_awaited = false;
	sigset_t left_ignored{};       // by the parent, at the start
	sigset_t let_in_by_the_wait{}; // what wait_for_key lets in only while it waits
};

signal_record record;
terminal_state state;

// How long a hung-up terminal's SIGHUP is waited for: it comes from the
// kernel or from the shell a moment after the read that fails.
constexpr timespec hang_up_grace{1, 0};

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
// gone (TCSADRAIN), unless this process is in the background of the
// terminal's session; a terminal that is not this process's controlling
// terminal has no background for it. Returns whether the modes were set.
bool set_modes(const termios& modes, int when)
{
	sigset_t ttou;
	sigset_t before;
	sigemptyset(&ttou);
	sigaddset(&ttou, SIGTTOU);
	sigprocmask(SIG_BLOCK, &ttou, &before);
	const pid_t foreground = tcgetpgrp(state.fd);
	bool set = false;
	if (foreground == getpgrp() || (foreground < 0 && errno == ENOTTY)) {
		int result = 0;
		do {
			result = tcsetattr(state.fd, when, &modes);
		} while (result != 0 && errno == EINTR);
		set = result == 0;
	}
	sigprocmask(SIG_SETMASK, &before, nullptr);
	return set;
}

// Puts the found modes back, if this process's are in force, at once:
// output held by Ctrl-S must not keep the program from ending.
void put_back()
{
	if (state.ours_in_force != 0 && set_modes(state.found, TCSANOW)) {
		state.ours_in_force = 0;
	}
}

// Returns whether the terminal is still in the editing modes noted.
bool editing_modes_in_force()
{
	termios now{};
	const termios& editing = state.editing;
	return tcgetattr(state.fd, &now) == 0 && now.c_iflag == editing.c_iflag &&
	       now.c_oflag == editing.c_oflag && now.c_cflag == editing.c_cflag && now.c_lflag == editing.c_lflag;
}

// Takes the editing modes again when the program goes on after a stop.
void take_editing_modes()
{
	state.ours_in_force = 1;
	if (!set_modes(state.editing, TCSADRAIN)) {
		state.ours_in_force = 0;
	}
}

void record_signal(int signal_number)
{
	const int saved = errno;
	if (signal_number == SIGTSTP) {
		record.stop_asked = 1;
	} else if (signal_number == SIGCONT) {
		record.continued = 1;
	} else if (signal_number == SIGWINCH) {
		record.resized = 1;
	} else if (record.ending == 0) {
		record.ending = signal_number;
	}
	errno = saved;
}

void fault(int signal_number)
{
	put_back();
	signal(signal_number, SIG_DFL);
	raise(signal_number); // taken when the handler returns, or at once for a raised one
}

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
	every_ending_signal([&](int signal_number) { each(signal_number, record_signal); });
	for (const int signal_number : job_signals) {
		each(signal_number, record_signal);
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
	if (sigismember(&state.left_ignored, signal_number) == 1) {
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

// Ends the program by an ending signal, the terminal put back.
[[noreturn]] void end_by(int signal_number)
{
	put_back();
	raise_default(signal_number);
	_exit(128 + signal_number); // not reached: the default action of every ending signal ends the process
}

// Stops the program for a Ctrl-Z, the terminal put back; returns whether
// it was stopped, on going on, or false at once when the kernel discarded
// the stop. Going on after a stop brings SIGCONT; a discarded stop brings
// none, and left the screen as it was.
bool stop()
{
	record.stop_asked = 0;
	record.continued = 0;
	put_back();
	raise_default(SIGTSTP);
	const bool stopped = record.continued != 0;
	record.continued = 0;
	return stopped;
}

// Where the reader stands when it acts on the record.
enum class moment {
	waiting_for_key, // the editor's modes are this line's
	line_ended,      // the editor has put its modes away
};

// Acts on what the handlers recorded: an ending signal ends the program,
// a stop stops it; while a key is waited for, going on takes the editing
// modes back. Returns what the reader must do, if anything.
std::optional<event> act_on_record(moment at)
{
	if (const int signal_number = record.ending; signal_number != 0) {
		if (at == moment::line_ended) {
			state.ours_in_force = 1; // the editor's own restore may have been cut short by the signal
		}
		end_by(signal_number);
	}
	if (at == moment::line_ended) {
		if (record.stop_asked != 0) {
			stop();
		}
		record.continued = 0;
		record.resized = 0;
		return std::nullopt;
	}
	if (record.stop_asked != 0) {
		const bool stopped = stop();
		install(SIGTSTP, record_signal);
		take_editing_modes();
		if (stopped) {
			return event::modes_taken_back;
		}
	}
	if (record.continued != 0) {
		// SIGCONT with no stop of this program's: after a stop it could
		// not catch (SIGSTOP) the shell has had the terminal and set its
		// own modes, and the line is drawn again; a SIGCONT alone changed
		// nothing, and draws nothing.
		record.continued = 0;
		if (!editing_modes_in_force()) {
			take_editing_modes();
			return event::modes_taken_back;
		}
	}
	if (record.resized != 0) {
		record.resized = 0;
		return event::resized;
	}
	return std::nullopt;
}

bool anything_recorded()
{
	return record.ending != 0 || record.stop_asked != 0 || record.continued != 0 || record.resized != 0;
}

} // namespace

bool note_found_modes(int fd)
{
	if (tcgetattr(fd, &state.found) != 0) {
		return false;
	}
	state.fd = fd;
	sigemptyset(&state.left_ignored);
	sigemptyset(&state.let_in_by_the_wait);
	every_caught_signal([](int signal_number, void (*)(int)) {
		struct sigaction before {};
		const bool may_stay_ignored = signal_number != SIGCONT && signal_number != SIGWINCH;
		if (may_stay_ignored && sigaction(signal_number, nullptr, &before) == 0 &&
		    before.sa_handler == SIG_IGN) {
			sigaddset(&state.left_ignored, signal_number);
		}
	});
	every_ending_signal([](int signal_number) { sigaddset(&state.let_in_by_the_wait, signal_number); });
	for (const int signal_number : job_signals) {
		sigaddset(&state.let_in_by_the_wait, signal_number);
	}
	return true;
}

void catch_signals()
{
	state.editing_noted = false;
	// From here the editor may change the modes at any moment, before its
	// first wait for a key notes them; putting back what is in force
	// already changes nothing.
	state.ours_in_force = 1;
	every_caught_signal(install);
}

void release_signals()
{
	// What comes from here on takes its default action; what came before
	// is acted on now, whichever way the line ended.
	every_caught_signal([](int signal_number, void (*)(int)) { install(signal_number, SIG_DFL); });
	state.ours_in_force = 0; // the editor put its modes away when the line ended
	act_on_record(moment::line_ended);
}

event wait_for_key(int fd)
{
	for (;;) {
		// The editor has set its modes before its first read of a line.
		if (!state.editing_noted && tcgetattr(fd, &state.editing) == 0) {
			state.editing_noted = true;
		}
		if (const std::optional<event> acted = act_on_record(moment::waiting_for_key)) {
			return *acted;
		}
		// The record is looked at again with the signals held, which only
		// the wait itself lets in: none can slip in before it.
		sigset_t before;
		sigprocmask(SIG_BLOCK, &state.let_in_by_the_wait, &before);
		if (anything_recorded()) {
			sigprocmask(SIG_SETMASK, &before, nullptr);
			continue;
		}
		pollfd ready{fd, POLLIN, 0};
		const int got = ppoll(&ready, 1, nullptr, &before);
		const int error = errno;
		if (got > 0 && (ready.revents & POLLHUP) != 0 && !state.hang_up_awaited) {
			// A closed window: its SIGHUP, not the failed read, ends the
			// program, when it comes in time.
			state.hang_up_awaited = true;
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
