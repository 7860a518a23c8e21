// A check of the Windows build's own conversion of the messages, run under
// Wine where the unit tests cannot go: converted from code page 932 to
// UTF-8 with the host's code page tables, each message must be its UTF-8
// text. Exits with status 0 when all are, 1 otherwise.
#include <cstdio>
#include <cstring>

#include "soinsu/terminal_text.hpp"

int main()
{
	const char* const expected[] = {
	    "素因数分解 ver 0.40 programmed By Quillmar 1997.08.29\n",
	    "終了するためには、０を入力しリターンキーを押してください\n",
	    "計算中...\n",
	    "%ld 秒かかりました\n",
	};
	soinsu::converted_messages converted;
	if (!soinsu::convert_messages("UTF-8", converted)) {
		std::fputs("0 passed, 1 failed: no conversion to UTF-8\n", stderr);
		return 1;
	}
	const soinsu::message_set set = soinsu::messages_of(converted);
	const char* const got[] = {set.title_line, set.instruction_line, set.progress_line, set.seconds_format};
	int failed = 0;
	for (int i = 0; i < 4; ++i) {
		if (std::strcmp(got[i], expected[i]) != 0) {
			std::fprintf(stderr, "message %d differs\n", i);
			++failed;
		}
	}
	std::fprintf(stderr, "%d passed, %d failed\n", 4 - failed, failed);
	return failed == 0 ? 0 : 1;
}
