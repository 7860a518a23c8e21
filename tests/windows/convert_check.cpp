// A check of the Windows build's own conversion of the messages, run under
// Wine where the unit tests cannot go: converted from code page 932 to
// UTF-16 with the host's code page tables, each message must be its text.
// Exits with status 0 when all are, 1 otherwise.
#include <cstdio>
#include <cwchar>
#include <windows.h>

#include "../message_texts.hpp"
#include "soinsu/terminal_text.hpp"

namespace {

// Returns whether wide is text.
bool same_text(const wchar_t* wide, const char* text)
{
	wchar_t expected[soinsu::converted_message_size];
	const int length =
	    MultiByteToWideChar(CP_UTF8, 0, text, -1, expected, soinsu::converted_message_size - 1);
	if (length < 2) {
		return false;
	}
	return std::wcscmp(wide, expected) == 0;
}

} // namespace

int main()
{
	soinsu::wide_messages wide;
	if (!soinsu::widen_messages(wide)) {
		std::fputs("0 passed, 1 failed: no conversion to UTF-16\n", stderr);
		return 1;
	}
	const wchar_t* const got[] = {wide.title_line, wide.instruction_line, wide.progress_line,
	                              wide.seconds_suffix};
	int failed = 0;
	for (int i = 0; i < 4; ++i) {
		if (!same_text(got[i], soinsu::test::message_texts[i])) {
			std::fprintf(stderr, "message %d differs\n", i);
			++failed;
		}
	}
	std::fprintf(stderr, "%d passed, %d failed\n", 4 - failed, failed);
	return failed == 0 ? 0 : 1;
}
