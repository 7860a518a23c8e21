// The typed-line sources: libedit on a POSIX terminal, ReadConsoleW on a
// Windows console.
//
// libedit is driven through its own interface, not the readline one, so
// that it reads no ~/.editrc and writes no history file: the history lives
// in memory for the session. Its signal handling puts the terminal back
// in its ordinary mode before Ctrl-C ends the program or Ctrl-Z stops it,
// and back into editing mode when the program is continued.
#include "line_editor.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <cstdio>
#include <unistd.h>
#endif

#ifdef SOINSU_LINE_EDITING
#include <histedit.h>
#endif

namespace soinsu {

namespace {

#if defined(_WIN32) || defined(SOINSU_LINE_EDITING)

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
History* history_of_session = nullptr;

// The editor's own prompt is empty: the instruction line is the prompt.
char* empty_prompt(EditLine* /*unused*/)
{
	static char empty[] = "";
	return empty;
}

bool open_editor()
{
	// The editor must know the terminal's character set to move over a
	// character of several bytes; without a usable locale it edits ASCII.
	// Nothing else the program does depends on the locale.
	std::setlocale(LC_CTYPE, "");
	editor = el_init("soinsu", stdin, stdout, stderr);
	history_of_session = history_init();
	if (editor == nullptr || history_of_session == nullptr) {
		close_input_source();
		return false;
	}
	HistEvent event;
	history(history_of_session, &event, H_SETSIZE, 1000); // numbers typed in a session, for Up and Down
	el_set(editor, EL_EDITOR, "emacs");
	el_set(editor, EL_PROMPT, empty_prompt);
	el_set(editor, EL_HIST, history, history_of_session);
	el_set(editor, EL_SIGNAL, 1);
	return true;
}

#endif

} // namespace

#ifdef _WIN32

input_source open_input_source()
{
	DWORD mode = 0;
	return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 ? input_source::wide_console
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
	if (ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), wide, 1024, &got, nullptr) == 0) {
		error = EIO;
		return -1;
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

input_source open_input_source()
{
	if (isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0 && open_editor()) {
		return input_source::line_editor;
	}
	return input_source::descriptor;
}

void close_input_source()
{
	if (editor != nullptr) {
		el_end(editor);
		editor = nullptr;
	}
	if (history_of_session != nullptr) {
		history_end(history_of_session);
		history_of_session = nullptr;
	}
}

long read_edited_line(char* buffer, std::size_t size, int& error)
{
	int length = 0;
	errno = 0;
	const char* line = el_gets(editor, &length);
	if (line == nullptr || length <= 0) {
		if (length < 0) {
			error = errno != 0 ? errno : EIO;
			return -1;
		}
		return 0; // Ctrl-D on an empty line
	}
	if (length > 1 || line[0] != '\n') {
		// History keeps the line without its line feed.
		const std::size_t text = static_cast<std::size_t>(length) - (line[length - 1] == '\n' ? 1 : 0);
		char entry[256];
		const std::size_t kept = std::min(text, sizeof entry - 1);
		std::memcpy(entry, line, kept);
		entry[kept] = '\0';
		HistEvent event;
		history(history_of_session, &event, H_ENTER, entry);
	}
	return copy_line(line, static_cast<std::size_t>(length), buffer, size);
}

#else

input_source open_input_source()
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
