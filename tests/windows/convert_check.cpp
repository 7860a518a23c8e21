// A check of the Windows build's own conversion of the messages, run under
// Wine where the unit tests cannot go: converted from code page 932 to
// UTF-16 with the host's code page tables, each message must be its text
// with a CR LF line end. Exits with status 0 when all are, 1 otherwise.
#include <cstdio>
#include <cwchar>

#include "soinsu/terminal_text.hpp"

int main()
{
	const wchar_t* const expected[] = {
	    L"素因数分解 ver 0.40 programmed By Quillmar 1997.08.29\r\n",
	    L"終了するためには、０を入力しリターンキーを押してください\r\n",
	    L"計算中...\r\n",
	    L"%ld 秒かかりました\r\n",
	};
	soinsu::wide_messages wide;
	if (!soinsu::widen_messages(wide)) {
		std::fputs("0 passed, 1 failed: no conversion to UTF-16\n", stderr);
		return 1;
	}
	const wchar_t* const got[] = {wide.title_line, wide.instruction_line, wide.progress_line,
	                              wide.seconds_format};
	int failed = 0;
	for (int i = 0; i < 4; ++i) {
		if (std::wcscmp(got[i], expected[i]) != 0) {
			std::fprintf(stderr, "message %d differs\n", i);
			++failed;
		}
	}
	std::fprintf(stderr, "%d passed, %d failed\n", 4 - failed, failed);
	return failed == 0 ? 0 : 1;
}
