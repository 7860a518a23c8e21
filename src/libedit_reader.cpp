// Typed lines on a POSIX terminal, through libedit's own interface (no
// ~/.editrc, no history file): the key reader, which reads the terminal a
// byte at a time and carries an undecodable byte or a C1 control as
// U+DC80 to U+DCFF, so a typed line reaches the program as a pipe would
// carry it; the bindings; the lines typed, for Up and Down; and the
// terminal's own line input for a window too large to edit in. HACKING.md
// ("The line editor") tells why each is so.
#include "input_source.hpp"

#ifdef SOINSU_LINE_EDITING

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <histedit.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#include "soinsu/line_width.hpp"
#include "terminal_signals.hpp"

namespace soinsu {

namespace {

// Up to this many typed lines are kept; the oldest go first.
constexpr std::size_t lines_kept = 1000;

// Bytes stand for themselves as these characters, as Python's
// surrogateescape has it.
constexpr wchar_t escaped_byte = 0xDC00;

bool is_escaped(wchar_t c)
{
	return c >= escaped_byte + 0x80 && c <= escaped_byte + 0xFF;
}

// The character that stands for byte when it is given back undecoded.
wchar_t undecoded_key(unsigned char byte)
{
	return static_cast<wchar_t>(byte < 0x80 ? byte : escaped_byte + byte);
}

// Everything the reader keeps from one call to the next.
//  - editor is libedit's, made once, at the first line read in a window
//    that fits, and kept until the process ends.
//  - typed_lines are the lines typed in this session, oldest first: at
//    most lines_kept, none empty, none the same as the one before it.
//  - browsed, from 0 to typed_lines.size(), is the line Up and Down show:
//    typed_lines[browsed], or at the end the line being typed, which
//    draft holds while an older one is shown.
//  - held[0] to held[held_count - 1] are bytes read but not yet decoded:
//    those after the first of a sequence that failed, and one read ahead
//    before the editor took the terminal; never more than a character's
//    bytes and the one read ahead.
struct reader_state {
	EditLine* editor = nullptr;
	std::vector<std::wstring> typed_lines;
	std::size_t browsed = 0;
	std::wstring draft;
	unsigned char held[MB_LEN_MAX + 1]{};
	std::size_t held_count = 0;
};

reader_state reader;

void hold_front(const unsigned char* bytes, std::size_t count)
{
	std::memmove(reader.held + count, reader.held, reader.held_count);
	std::memcpy(reader.held, bytes, count);
	reader.held_count += count;
}

// The largest window the editor is given, in rows and in columns.
constexpr unsigned short largest_window = 1000;

// Returns whether the terminal's window is no larger than the editor is given.
bool window_fits()
{
	winsize size{};
	return ioctl(STDIN_FILENO, TIOCGWINSZ, &size) != 0 ||
	       (size.ws_row <= largest_window && size.ws_col <= largest_window);
}

// Gives the editor the window's new size and draws the line again from
// its start. A terminal that rewraps its rows at a resize (tmux, VTE,
// kitty) moves the line's start: the cursor is taken back to it in rows
// of the new width, as libedit, which now takes itself to be there,
// wraps a line itself.
void redraw_resized()
{
	el_resize(reader.editor);
	winsize size{};
	const LineInfoW* line = el_wline(reader.editor);
	if (line == nullptr || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
		return;
	}
	const std::size_t rows = rows_to_cursor(line->buffer, line->cursor, size.ws_col);
	if (rows > 0) {
		std::fprintf(stdout, "\r\x1b[%zuA\x1b[J", rows);
	} else {
		std::fputs("\r\x1b[J", stdout);
	}
	std::fflush(stdout);
	el_set(reader.editor, EL_REFRESH);
}

// Reads one byte of the terminal into byte; returns 1, 0 at the end of
// the input, or -1 with errno set.
int read_byte(unsigned char& byte)
{
	if (reader.held_count > 0) {
		byte = reader.held[0];
		std::memmove(reader.held, reader.held + 1, --reader.held_count);
		return 1;
	}
	for (;;) {
		switch (terminal::wait_for_key(STDIN_FILENO)) {
		case terminal::event::failed:
			return -1;
		case terminal::event::modes_taken_back:
			el_set(reader.editor, EL_REFRESH);
			continue;
		case terminal::event::resized:
			if (window_fits()) {
				redraw_resized();
			}
			continue;
		case terminal::event::key_ready:
			break;
		}
		const ssize_t got = read(STDIN_FILENO, &byte, 1);
		if (got >= 0) {
			return static_cast<int>(got);
		}
		if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
			return -1;
		}
	}
}

// libedit's key reader: the next character typed, decoded in the editing
// locale; returns 1, 0 at the end of the input, or -1 on a failed read.
int read_key(EditLine* /*unused*/, wchar_t* key)
{
	std::mbstate_t state{};
	std::size_t count = 0;
	unsigned char bytes[MB_LEN_MAX];
	for (;;) {
		const int got = read_byte(bytes[count]);
		if (got <= 0) {
			if (count > 0) {
				hold_front(bytes + 1, count - 1); // a sequence cut short by the end
				*key = undecoded_key(bytes[0]);
				return 1;
			}
			return got;
		}
		++count;
		wchar_t decoded = 0;
		const std::size_t length =
		    std::mbrtowc(&decoded, reinterpret_cast<const char*>(bytes + count - 1), 1, &state);
		if (length == static_cast<std::size_t>(-2) && count < sizeof bytes) {
			continue; // more bytes of this character to come
		}
		const bool c1_control = decoded >= 0x80 && decoded <= 0x9F;
		if (length <= 1 && !is_escaped(decoded) && !c1_control) {
			*key = decoded;
			return 1;
		}
		// Undecodable, or a C1 control: its first byte goes alone, and the
		// rest is decoded again (the second byte of a C1 control, alone,
		// does not decode either).
		hold_front(bytes + 1, count - 1);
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
		if (is_escaped(c)) {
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

// Shows the line typed before (step -1) or after (step 1) the one shown,
// the cursor at its end; there is none past the oldest or the newest, and
// the line shown stays as it is.
unsigned char browse(EditLine* el, int step)
{
	if ((step < 0 && reader.browsed == 0) || (step > 0 && reader.browsed >= reader.typed_lines.size())) {
		return CC_NORM;
	}
	const LineInfoW* line = el_wline(el);
	if (reader.browsed == reader.typed_lines.size()) {
		reader.draft.assign(line->buffer, line->lastchar);
	}
	reader.browsed = step < 0 ? reader.browsed - 1 : reader.browsed + 1;
	const std::wstring& shown =
	    reader.browsed == reader.typed_lines.size() ? reader.draft : reader.typed_lines[reader.browsed];
	el_cursor(el, static_cast<int>(line->lastchar - line->cursor));
	el_wdeletestr(el, static_cast<int>(line->lastchar - line->buffer));
	el_winsertstr(el, shown.c_str());
	return CC_REFRESH;
}

unsigned char show_older(EditLine* el, int /*key*/)
{
	return browse(el, -1);
}

unsigned char show_newer(EditLine* el, int /*key*/)
{
	return browse(el, 1);
}

// Keeps line, without its line feed, as the newest typed line.
void keep_typed_line(const wchar_t* line, std::size_t length)
{
	if (length == 0 || (!reader.typed_lines.empty() &&
	                    reader.typed_lines.back().compare(0, std::wstring::npos, line, length) == 0)) {
		return;
	}
	if (reader.typed_lines.size() == lines_kept) {
		reader.typed_lines.erase(reader.typed_lines.begin());
	}
	reader.typed_lines.emplace_back(line, length);
}

// Deletes the word before the cursor and the blanks after it, as
// readline's Ctrl-W does: a word is what lies between blanks.
unsigned char rub_out_word(EditLine* el, int /*key*/)
{
	const LineInfoW* line = el_wline(el);
	const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t'; };
	const wchar_t* from = line->cursor;
	while (from > line->buffer && blank(from[-1])) {
		--from;
	}
	while (from > line->buffer && !blank(from[-1])) {
		--from;
	}
	el_wdeletestr(el, static_cast<int>(line->cursor - from));
	return CC_REFRESH;
}

// Binds every editing key, as the common terminals send it, the same as
// the page's editor binds it (KEYS in web/line_editor.js, which a test
// holds to this table), beside what terminfo names for TERM: a TERM left
// over from another terminal (tmux started from an xterm) names other
// sequences, as readline knows.
void bind_keys()
{
	el_wset(reader.editor, EL_ADDFN, L"soinsu-older-line", L"Show the line typed before", show_older);
	el_wset(reader.editor, EL_ADDFN, L"soinsu-newer-line", L"Show the line typed after", show_newer);
	el_wset(reader.editor, EL_ADDFN, L"soinsu-rub-out-word", L"Delete the word before the cursor",
	        rub_out_word);
	static const char* const bindings[][2] = {
	    {"^M", "ed-newline"},
	    {"^J", "ed-newline"},
	    {"^?", "ed-delete-prev-char"},
	    {"^H", "ed-delete-prev-char"},
	    {"\033[3~", "ed-delete-next-char"},
	    {"^D", "em-delete-or-list"}, // the end of the input on an empty line
	    {"\033[D", "ed-prev-char"},
	    {"\033OD", "ed-prev-char"},
	    {"^B", "ed-prev-char"},
	    {"\033[C", "ed-next-char"},
	    {"\033OC", "ed-next-char"},
	    {"^F", "ed-next-char"},
	    {"\033[H", "ed-move-to-beg"},
	    {"\033OH", "ed-move-to-beg"},
	    {"\033[1~", "ed-move-to-beg"},
	    {"\033[7~", "ed-move-to-beg"},
	    {"^A", "ed-move-to-beg"},
	    {"\033[F", "ed-move-to-end"},
	    {"\033OF", "ed-move-to-end"},
	    {"\033[4~", "ed-move-to-end"},
	    {"\033[8~", "ed-move-to-end"},
	    {"^E", "ed-move-to-end"},
	    {"\033[A", "soinsu-older-line"},
	    {"\033OA", "soinsu-older-line"},
	    {"^P", "soinsu-older-line"},
	    {"\033[B", "soinsu-newer-line"},
	    {"\033OB", "soinsu-newer-line"},
	    {"^N", "soinsu-newer-line"},
	    {"^K", "ed-kill-line"}, // to the end
	    {"^U", "em-kill-line"}, // the whole line
	    {"^W", "soinsu-rub-out-word"},
	};
	for (const auto& binding : bindings) {
		el_set(reader.editor, EL_BIND, binding[0], binding[1], nullptr);
	}
}

// The editor's own prompt is empty: the instruction line is the prompt.
char* empty_prompt(EditLine* /*unused*/)
{
	static char empty[] = "";
	return empty;
}

// Makes the editor, once; false when libedit cannot.
bool editor_made()
{
	if (reader.editor == nullptr) {
		reader.editor = el_init("soinsu", stdin, stdout, stderr);
		if (reader.editor == nullptr) {
			return false;
		}
		el_set(reader.editor, EL_EDITOR, "emacs");
		bind_keys();
		el_set(reader.editor, EL_PROMPT, empty_prompt);
		el_wset(reader.editor, EL_GETCFN, read_key);
	}
	return true;
}

bool open_editor(const char* editing)
{
	if (editing == nullptr || std::setlocale(LC_CTYPE, editing) == nullptr ||
	    !terminal::note_found_modes(STDIN_FILENO)) {
		std::setlocale(LC_CTYPE, "C");
		return false;
	}
	// Made now, before the prompt is written, in a window that fits; else
	// at the first line read in one.
	if (window_fits() && !editor_made()) {
		close_input_source();
		return false;
	}
	return true;
}

// Reads a line as the terminal's own line discipline gives it, a byte
// held for the editor first; returns its length, 0 at the end of the
// input, or -1 with error set.
long read_unedited_line(char* buffer, std::size_t size, int& error)
{
	const std::size_t length = std::min(reader.held_count, size);
	std::memcpy(buffer, reader.held, length);
	reader.held_count -= length;
	std::memmove(reader.held, reader.held + length, reader.held_count);
	if (length > 0 && buffer[length - 1] == '\n') {
		return static_cast<long>(length);
	}
	const long got = read_retried(STDIN_FILENO, buffer + length, size - length, error);
	return got < 0 ? -1 : static_cast<long>(length) + got;
}

// Returns whether the terminal, still in its own line discipline before
// the editor takes it, holds the end of the input: a Ctrl-D typed while
// the last answer was worked out. A byte read to tell is held for the
// editor, and what is not typed yet is not waited for.
bool ended_before_editing()
{
	pollfd ready{STDIN_FILENO, POLLIN, 0};
	// A hung-up terminal is left to the editor's reader, which gives its
	// hang-up signal the time to come.
	if (reader.held_count > 0 || poll(&ready, 1, 0) <= 0 || (ready.revents & POLLHUP) != 0) {
		return false;
	}
	unsigned char byte = 0;
	ssize_t got = -1;
	do {
		got = read(STDIN_FILENO, &byte, 1);
	} while (got < 0 && errno == EINTR);
	if (got == 1) {
		hold_front(&byte, 1);
	}
	return got == 0;
}

} // namespace

line_source open_input_source(const char* editing)
{
	if (typed_at_terminal() && open_editor(editing)) {
		return read_edited_line;
	}
	return nullptr;
}

void close_input_source()
{
	// el_end would put the terminal back with TCSAFLUSH, throwing away what
	// was typed ahead for the next program; the terminal is in its own
	// modes already, for libedit leaves them after each line. The editor
	// stays allocated until the process ends.
	reader.typed_lines.clear();
	std::setlocale(LC_CTYPE, "C");
}

long read_edited_line(char* buffer, std::size_t size, int& error)
{
	if (ended_before_editing()) {
		return 0;
	}
	if (!window_fits()) {
		return read_unedited_line(buffer, size, error);
	}
	if (!editor_made()) {
		error = errno != 0 ? errno : EIO;
		return -1;
	}
	reader.browsed = reader.typed_lines.size();
	reader.draft.clear();
	int count = 0;
	errno = 0;
	terminal::catch_signals();
	const wchar_t* line = el_wgets(reader.editor, &count);
	const int read_error = errno;
	terminal::release_signals();
	if (line == nullptr || count <= 0) {
		if (count < 0) {
			error = read_error != 0 ? read_error : EIO;
			return -1;
		}
		return 0; // Ctrl-D on an empty line
	}
	// A line longer than the buffer is cut, its line feed kept.
	const bool ended = line[count - 1] == L'\n';
	keep_typed_line(line, static_cast<std::size_t>(count) - (ended ? 1 : 0));
	std::size_t length = encode_line(line, count - (ended ? 1 : 0), buffer, size - 1);
	if (ended) {
		buffer[length++] = '\n';
	}
	return static_cast<long>(length);
}

} // namespace soinsu

#endif
