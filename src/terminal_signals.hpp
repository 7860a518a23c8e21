// The terminal's signals and modes while a typed line is read on a POSIX
// terminal. The rules a change must keep:
//
//  1. A handler only records its signal, but a fault's, which cannot wait:
//     it puts the found modes back itself and takes its default action.
//  2. Every way out of a wait for a key, and the end of the line, acts on
//     the record (act_on_record in terminal_signals.cpp) before anything
//     else, so that no signal waits for a key to be typed.
//  3. That this process's modes are in force is set before the editor may
//     change the modes, and cleared only once the found ones are back:
//     set again here, or by the editor at the line's end.
//  4. The terminal is set only with SIGTTOU blocked, retried on EINTR, and
//     never from the background of its session.
//  5. A signal the parent left ignored stays ignored, but going on after a
//     stop and a resize, which are the program's to hear.
#pragma once

namespace soinsu::terminal {

// Notes the modes of the terminal on fd as the program found them, and
// the signals the parent left ignored; returns false when fd is no terminal.
bool note_found_modes(int fd);

// Installs the handlers that record a signal, for one line's reading.
void catch_signals();

// Puts the default actions back, between lines, where the terminal is in
// its own modes again, and acts on what came while the line was read,
// whichever way it ended: an ending signal ends the program, a stop stops it.
void release_signals();

// What wait_for_key found.
enum class event {
	key_ready,        // a byte can be read without waiting
	modes_taken_back, // after a stop, or another's use of the terminal: the line is drawn again
	resized,          // the window changed size
	failed,           // the wait itself failed, errno set
};

// Acts on the signals recorded, then waits until fd has a byte or a signal
// comes; a hung-up terminal's signal is given a moment to come first.
event wait_for_key(int fd);

} // namespace soinsu::terminal
