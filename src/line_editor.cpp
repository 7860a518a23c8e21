// The typed-line sources: libedit on a POSIX terminal, ReadConsoleW on a
// Windows console.
//
// libedit is driven through its own interface, not the readline one, so
// that it reads no ~/.editrc and writes no history file: the history lives
// in memory for the session. It reads the terminal through read_key
// below, which keeps the rules of the program's other reads (EINTR
// retried, a non-blocking terminal waited for) and reads a byte at a
// time, so that what is typed past the last line is left to the next
// program. Bytes are decoded in the editing locale, and any that do not
// decode are carried through as U+DC80 to U+DCFF and given back as they
// came, so a typed line reaches the program exactly as a pipe would carry
// it. libedit's own signal handling is not used: it re-sends a signal to
// the whole process group. The program's handlers put the terminal back
// as it was before a signal ends or stops the program, and redraw the
// line when it goes on.
#include "line_editor.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cwchar>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#endif

#ifdef SOINSU_LINE_EDITING
#include <histedit.h>
#endif

namespace soinsu {

namespace {

#ifdef _WIN32

// Copies the line of length bytes into buffer, cut to size bytes with the
// line feed kept last; returns the length copied.
long copy_line(const char* line, std::size_t length, char* buffer, std::size_t size)
{
	const bool ended = length > 0 && line[length - 1] == '\n';
	std::size_t kept = std::min(length, size);
	std::memcpy(buffer, line, kept);
	if (ended && kept < length) {
		buffer[kept - 1] = '\n';
	}
	return static_cast<long>(kept);
}

#endif

#ifdef SOINSU_LINE_EDITING

EditLine* editor = nullptr;
HistoryW* history_of_session = nullptr;

// The terminal's modes before the editor first changed them, and while it
// edits a line; set before any handler that reads them is installed.
termios modes_at_start;
termios editing_modes;
volatile std::sig_atomic_t reading = 0;     // inside read_key, the terminal in editing modes
volatile std::sig_atomic_t must_redraw = 0; // continued after a stop
volatile std::sig_atomic_t must_resize = 0; // the window changed size

// The signals whose default action ends the process; each of them, when
// it is not ignored, first puts the terminal back.
constexpr int ending_signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};

// Bytes that do not decode in the editing locale stand for themselves as
// these characters, as Python's surrogateescape has it.
constexpr wchar_t escaped_byte = 0xDC00;

wchar_t undecoded_key(unsigned char byte)
{
	return static_cast<wchar_t>(byte < 0x80 ? byte : escaped_byte + byte);
}

void restore_modes()
{
	tcsetattr(STDIN_FILENO, TCSADRAIN, &modes_at_start);
}

// Puts the terminal back and lets the signal take its default action,
// on this process alone; the handler was reset when it was called.
void end_by_signal(int signal_number)
{
	restore_modes();
	raise(signal_number);
}

void stop_by_signal(int signal_number);

// Installs handler for signal_number with flags; when keep_ignored is
// set, a signal that the parent left ignored stays ignored.
void handle(int signal_number, void (*handler)(int), unsigned flags, bool keep_ignored)
{
	struct sigaction action {};
	action.sa_handler = handler;
	action.sa_flags = static_cast<int>(flags);
	sigemptyset(&action.sa_mask);
	struct sigaction before {};
	if (keep_ignored && sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
		return;
	}
	sigaction(signal_number, &action, nullptr);
}

// Ctrl-Z: the terminal is put back, the process stops, and on going on
// the handler is set again; the line is redrawn by read_key.
void stop_by_signal(int signal_number)
{
	const int saved = errno;
	restore_modes();
	signal(signal_number, SIG_DFL);
	raise(signal_number); // returns once the process is continued
	// cppcheck-suppress unreachableCode
	handle(signal_number, stop_by_signal, SA_NODEFER, false);
	errno = saved;
}

void continued(int /*unused*/)
{
	if (reading != 0) {
		tcsetattr(STDIN_FILENO, TCSADRAIN, &editing_modes);
	}
	must_redraw = 1;
}

void resized(int /*unused*/)
{
	must_resize = 1;
}

void install_handlers()
{
	for (const int signal_number : ending_signals) {
		handle(signal_number, end_by_signal, SA_RESETHAND | SA_NODEFER, true);
	}
	handle(SIGTSTP, stop_by_signal, SA_NODEFER, true);
	// Neither is restarted, so that a read waiting for a key returns and
	// read_key redraws.
	handle(SIGCONT, continued, 0, false);
	handle(SIGWINCH, resized, 0, false);
}

void remove_handlers()
{
	for (const int signal_number : ending_signals) {
		handle(signal_number, SIG_DFL, 0, true);
	}
	handle(SIGTSTP, SIG_DFL, 0, true);
	handle(SIGCONT, SIG_DFL, 0, false);
	handle(SIGWINCH, SIG_DFL, 0, false);
}

// Redraws the line after a stop or a change of the window's size.
void redraw_if_asked()
{
	if (must_resize != 0) {
		must_resize = 0;
		el_resize(editor);
		must_redraw = 1;
	}
	if (must_redraw != 0) {
		must_redraw = 0;
		el_set(editor, EL_REFRESH);
	}
}

// Reads one byte of the terminal into byte; returns 1, 0 at the end of
// the input, or -1 with errno set.
int read_byte(unsigned char& byte)
{
	for (;;) {
		if (tcgetattr(STDIN_FILENO, &editing_modes) == 0) {
			reading = 1;
		}
		const ssize_t got = read(STDIN_FILENO, &byte, 1);
		const int error = errno;
		reading = 0;
		if (got >= 0) {
			return static_cast<int>(got);
		}
		if (error == EAGAIN || error == EWOULDBLOCK) {
			pollfd ready{STDIN_FILENO, POLLIN, 0};
			if (poll(&ready, 1, -1) >= 0 || errno == EINTR) {
				redraw_if_asked();
				continue;
			}
			return -1;
		}
		if (error != EINTR) {
			errno = error;
			return -1;
		}
		redraw_if_asked();
	}
}

// libedit's key reader: the next character typed, decoded in the editing
// locale; returns 1, 0 at the end of the input, or -1 on a failed read.
int read_key(EditLine* /*unused*/, wchar_t* key)
{
	// A sequence that fails to decode gives its bytes back one at a time.
	static unsigned char undecoded[MB_LEN_MAX];
	static std::size_t undecoded_count = 0;
	static std::size_t undecoded_next = 0;
	if (undecoded_next < undecoded_count) {
		*key = undecoded_key(undecoded[undecoded_next++]);
		return 1;
	}
	std::mbstate_t state{};
	std::size_t count = 0;
	unsigned char bytes[MB_LEN_MAX];
	for (;;) {
		const int got = read_byte(bytes[count]);
		if (got <= 0) {
			return got;
		}
		++count;
		wchar_t decoded = 0;
		const std::size_t length =
		    std::mbrtowc(&decoded, reinterpret_cast<const char*>(bytes + count - 1), 1, &state);
		if (length == static_cast<std::size_t>(-2) && count < sizeof bytes) {
			continue; // more bytes of this character to come
		}
		if (length <= 1 && !(decoded >= escaped_byte + 0x80 && decoded <= escaped_byte + 0xFF)) {
			*key = decoded;
			return 1;
		}
		std::memcpy(undecoded, bytes, count);
		undecoded_count = count;
		undecoded_next = 1;
		*key = undecoded_key(bytes[0]);
		return 1;
	}
}

// Writes the edited line as bytes into buffer (cut to size bytes), each
// character encoded as it was decoded; returns the length.
std::size_t encode_line(const wchar_t* line, int count, char* buffer, std::size_t size)
{
	std::mbstate_t state{};
	std::size_t length = 0;
	for (int at = 0; at < count; ++at) {
		const wchar_t c = line[at];
		char bytes[MB_LEN_MAX];
		std::size_t encoded = 1;
		if (c >= escaped_byte + 0x80 && c <= escaped_byte + 0xFF) {
			bytes[0] = static_cast<char>(c - escaped_byte);
		} else {
			encoded = std::wcrtomb(bytes, c, &state);
			if (encoded == static_cast<std::size_t>(-1)) {
				bytes[0] = '?'; // not from the terminal: a character its locale cannot hold
				encoded = 1;
				state = std::mbstate_t{};
			}
		}
		if (length + encoded > size) {
			break;
		}
		std::memcpy(buffer + length, bytes, encoded);
		length += encoded;
	}
	return length;
}

// The editor's own prompt is empty: the instruction line is the prompt.
char* empty_prompt(EditLine* /*unused*/)
{
	static char empty[] = "";
	return empty;
}

bool open_editor(const char* editing)
{
	if (editing == nullptr || std::setlocale(LC_CTYPE, editing) == nullptr ||
	    tcgetattr(STDIN_FILENO, &modes_at_start) != 0) {
		std::setlocale(LC_CTYPE, "C");
		return false;
	}
	editor = el_init("soinsu", stdin, stdout, stderr);
	history_of_session = history_winit();
	if (editor == nullptr || history_of_session == nullptr) {
		close_input_source();
		return false;
	}
	HistEventW event;
	history_w(history_of_session, &event, H_SETSIZE, 1000); // numbers typed in a session, for Up and Down
	el_set(editor, EL_EDITOR, "emacs");
	el_set(editor, EL_PROMPT, empty_prompt);
	el_wset(editor, EL_HIST, history_w, history_of_session);
	el_wset(editor, EL_GETCFN, read_key);
	install_handlers();
	return true;
}

#endif

} // namespace

#ifdef _WIN32

input_source open_input_source(const char* /*editing*/)
{
	DWORD mode = 0;
	return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 ? input_source::typed_lines
	                                                                  : input_source::descriptor;
}

void close_input_source()
{
}

long read_edited_line(char* buffer, std::size_t size, int& error)
{
	// A Japanese console hands a program the code page 932 bytes of what
	// was typed; any other console would turn full-width digits into ASCII
	// ones on the way, so the text is taken as UTF-16 and converted here.
	wchar_t wide[1024];
	DWORD got = 0;
	for (;;) {
		SetLastError(ERROR_SUCCESS);
		if (ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), wide, 1024, &got, nullptr) == 0) {
			if (GetLastError() == ERROR_OPERATION_ABORTED) {
				continue; // Ctrl-C or Ctrl-Break took the line away; the console's handler decides
			}
			error = GetLastError() == ERROR_INVALID_HANDLE ? EBADF : EIO;
			return -1;
		}
		// A read that Ctrl-C or Ctrl-Break cut short hands back nothing,
		// without a line feed: that is no end of the input, and the line
		// is read again.
		if (got > 0 || GetLastError() != ERROR_OPERATION_ABORTED) {
			break;
		}
	}
	if (got == 0 || wide[0] == L'\x1A') {
		return 0; // Ctrl-Z at the start of a line ends the input, as the C library's text mode has it
	}
	char bytes[2 * 1024]; // at most two bytes a character in code page 932
	const int length =
	    WideCharToMultiByte(932, 0, wide, static_cast<int>(got), bytes, sizeof bytes, nullptr, nullptr);
	if (length <= 0) {
		error = EIO;
		return -1;
	}
	return copy_line(bytes, static_cast<std::size_t>(length), buffer, size);
}

#elif defined(SOINSU_LINE_EDITING)

input_source open_input_source(const char* editing)
{
	if (isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0 && open_editor(editing)) {
		return input_source::typed_lines;
	}
	return input_source::descriptor;
}

void close_input_source()
{
	if (editor != nullptr) {
		// el_end would put the terminal back with TCSAFLUSH, throwing away
		// what was typed ahead for the next program; the terminal is in
		// its own modes already, for libedit leaves them after each line.
		// The editor stays allocated until the process ends.
		remove_handlers();
	}
	if (history_of_session != nullptr) {
		history_wend(history_of_session);
		history_of_session = nullptr;
	}
	std::setlocale(LC_CTYPE, "C");
}

long read_edited_line(char* buffer, std::size_t size, int& error)
{
	int count = 0;
	errno = 0;
	const wchar_t* line = el_wgets(editor, &count);
	if (line == nullptr || count <= 0) {
		if (count < 0) {
			error = errno != 0 ? errno : EIO;
			return -1;
		}
		return 0; // Ctrl-D on an empty line
	}
	if (count > 1 || line[0] != L'\n') {
		// History keeps the line without its line feed.
		std::wstring entry(line, static_cast<std::size_t>(count) - (line[count - 1] == L'\n' ? 1 : 0));
		HistEventW event;
		history_w(history_of_session, &event, H_ENTER, entry.c_str());
	}
	// A line longer than the buffer is cut, its line feed kept.
	const bool ended = line[count - 1] == L'\n';
	std::size_t length = encode_line(line, count - (ended ? 1 : 0), buffer, size - 1);
	if (ended) {
		buffer[length++] = '\n';
	}
	return static_cast<long>(length);
}

#else

input_source open_input_source(const char* /*editing*/)
{
	return input_source::descriptor;
}

void close_input_source()
{
}

long read_edited_line(char*, std::size_t, int& error)
{
	error = EIO; // no source of typed lines in this build
	return -1;
}

#endif

} // namespace soinsu
