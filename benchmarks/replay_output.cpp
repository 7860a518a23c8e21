// replay_output RECORDING: writes the recorded output of a soinsu session
// line by line, line-buffered, and reads one line of standard input after
// each instruction line, as soinsu does; it computes nothing. Timed beside
// soinsu on the same input, it shows what the input and output alone cost.
#include <cstdio>
#include <cstring>

#include "soinsu/messages.hpp"

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fputs("usage: replay_output RECORDING\n", stderr);
		return 2;
	}
	std::FILE* recording = std::fopen(argv[1], "rb");
	if (recording == nullptr) {
		std::perror(argv[1]);
		return 1;
	}
	std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
	char line[4096]; // the longest recorded line is 57 bytes
	char input[4096];
	while (std::fgets(line, sizeof line, recording) != nullptr) {
		std::fputs(line, stdout);
		if (std::strcmp(line, soinsu::shift_jis::instruction_line) == 0 &&
		    std::fgets(input, sizeof input, stdin) == nullptr) {
			break;
		}
	}
	std::fclose(recording);
	return 0;
}
