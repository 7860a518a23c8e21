// The terminal's signals and modes while a typed line is read on a POSIX
// terminal, as readline and libedit keep them: the handlers only record a
// signal, and the reader acts on it before it next waits for a key, so
// that no signal waits for a key to be typed.
#pragma once

namespace soinsu::terminal {

// Notes the modes of the terminal on fd as the program found them, and
// the signals the parent left ignored, which stay ignored; returns false
// when fd is no terminal.
bool remember(int fd);

// Installs the handlers that record a signal, for one line's reading.
void catch_signals();

// Puts the default actions back, between lines, where the terminal is in
// its own modes again, and acts on what came while the line was read,
// whichever way it ended: an ending signal ends the program, a stop stops it.
void release_signals();

// What wait_for_key found.
enum class event {
	key_ready, // a byte can be read without waiting
	redraw,    // the program went on after a stop, or another took the terminal: the line is drawn again
	resized,   // the window changed size
	failed,    // the wait itself failed, errno set
};

// Acts on the signals recorded (an ending one ends the program and a stop
// stops it, the terminal put back first; going on puts the editing modes
// back), then waits until fd has a byte or a signal comes; a hung-up
// terminal's signal is given a moment to come first.
event wait_for_key(int fd);

} // namespace soinsu::terminal
