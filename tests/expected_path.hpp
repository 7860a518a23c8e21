// The search path a machine must take, worked out from the CPU's own
// flags as the kernel reports them, never from the code under test: the
// oracle for the factorizer's choice, for the agreement test and for CI.
#pragma once

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace soinsu::test {

// Returns the path this CPU must take, for a build with or without an
// AVX-512 path (the Windows build has none); "" when this build cannot
// tell (Windows, or a CPU it does not know).
inline std::string path_from_the_cpu([[maybe_unused]] bool has_avx512_path = true)
{
#if defined(__aarch64__)
	return "neon"; // every 64-bit ARM CPU has Advanced SIMD
#elif defined(__wasm_simd128__)
	return "simd128"; // built for WebAssembly SIMD, which the page requires
#elif defined(__x86_64__) && !defined(_WIN32)
	std::ifstream cpuinfo("/proc/cpuinfo");
	std::string line;
	while (std::getline(cpuinfo, line)) {
		if (line.rfind("flags", 0) == 0) {
			std::istringstream words(line);
			const std::set<std::string> flags{std::istream_iterator<std::string>(words), {}};
			return has_avx512_path && flags.contains("avx512f") ? "avx512"
			       : flags.contains("avx2")                     ? "avx2"
			                                                    : "sse2";
		}
	}
	return "";
#else
	return "";
#endif
}

} // namespace soinsu::test
