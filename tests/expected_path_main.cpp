// Prints the search path this machine's CPU must take, from its own
// flags; with --windows, the path the Windows build (which has no AVX-512
// path) must take here. CI names the path with it to the agreement tests.
#include <cstdio>
#include <cstring>

#include "expected_path.hpp"

int main(int argc, char** argv)
{
	const bool windows = argc > 1 && std::strcmp(argv[1], "--windows") == 0;
	const std::string path = soinsu::test::path_from_the_cpu(!windows);
	if (path.empty()) {
		std::fputs("expected_path: this CPU's flags name no path\n", stderr);
		return 1;
	}
	std::puts(path.c_str());
	return 0;
}
