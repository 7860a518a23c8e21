// Runs the fuzz target once on each file named on the command line, or on
// every file in each directory named, without libFuzzer: the committed
// corpus and every input a fuzzing run has caught become plain regression
// tests.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run_file(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char** argv)
{
	std::size_t runs = 0;
	for (int i = 1; i < argc; ++i) {
		const std::filesystem::path path(argv[i]);
		if (std::filesystem::is_directory(path)) {
			for (const auto& entry : std::filesystem::directory_iterator(path)) {
				run_file(entry.path());
				++runs;
			}
		} else {
			run_file(path);
			++runs;
		}
	}
	std::fprintf(stderr, "%zu passed, 0 failed\n", runs);
	return runs > 0 ? 0 : 1;
}
