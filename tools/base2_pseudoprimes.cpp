// Writes src/base2_pseudoprimes.hpp to standard output: every odd
// composite below 2^31 that passes the strong probable-prime test to the
// base 2.
//
// A sieve of Eratosthenes over the odd numbers tells the composites; each
// is then tested with plain modular arithmetic, a remainder per product,
// which shares nothing with the factorizer's Montgomery arithmetic. The
// numbers are split among the CPU's cores. The exhaustive tests run this
// and compare its output with the file.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t below = 0x80000000U;

// Returns whether odd n > 2 passes the strong probable-prime test to the
// base 2: with n - 1 = d * 2^s and d odd, 2^d is 1 modulo n, or one of
// its s - 1 first squarings is n - 1.
bool passes_base2(std::uint32_t n)
{
	const std::uint32_t minus_one = n - 1;
	const int s = std::countr_zero(minus_one);
	const std::uint32_t d = minus_one >> s;
	std::uint64_t power = 1;
	std::uint64_t square = 2;
	for (std::uint32_t e = d; e != 0; e >>= 1) {
		if ((e & 1U) != 0) {
			power = power * square % n;
		}
		square = square * square % n;
	}
	if (power == 1 || power == minus_one) {
		return true;
	}
	for (int i = 1; i < s; ++i) {
		power = power * power % n;
		if (power == minus_one) {
			return true;
		}
	}
	return false;
}

} // namespace

int main()
{
	// composite[k] for the odd number 2k + 1.
	std::vector<bool> composite(below / 2);
	for (std::uint32_t p = 3; p * p < below; p += 2) {
		if (!composite[p / 2]) {
			for (std::uint32_t multiple = p * p; multiple < below; multiple += 2 * p) {
				composite[multiple / 2] = true;
			}
		}
	}

	const unsigned workers = std::max(1U, std::thread::hardware_concurrency());
	std::vector<std::vector<std::uint32_t>> found(workers);
	std::vector<std::thread> threads;
	const std::uint32_t share = below / 2 / workers + 1;
	for (unsigned w = 0; w < workers; ++w) {
		threads.emplace_back([&, w] {
			const std::uint32_t first = std::max<std::uint32_t>(1, w * share);
			const std::uint32_t last = std::min<std::uint32_t>(below / 2, (w + 1) * share);
			for (std::uint32_t k = first; k < last; ++k) {
				if (composite[k] && passes_base2(2 * k + 1)) {
					found[w].push_back(2 * k + 1);
				}
			}
		});
	}
	std::vector<std::uint32_t> all;
	for (unsigned w = 0; w < workers; ++w) {
		threads[w].join();
		all.insert(all.end(), found[w].begin(), found[w].end());
	}

	std::printf("// The strong pseudoprimes to the base 2 below 2^31: every odd composite\n"
	            "// n below 2^31 for which, with n - 1 = d * 2^s and d odd, 2^d is 1\n"
	            "// modulo n or one of its first s - 1 squarings is n - 1. A number that\n"
	            "// passes that test and is not here is prime.\n"
	            "//\n"
	            "// Written by tools/base2_pseudoprimes.cpp (a sieve, and the test on every\n"
	            "// odd composite below 2^31); the exhaustive tests write it again and\n"
	            "// compare. Do not edit.\n"
	            "#pragma once\n"
	            "\n"
	            "#include <array>\n"
	            "#include <cstdint>\n"
	            "\n"
	            "namespace soinsu::primes {\n"
	            "\n"
	            "// clang-format off\n"
	            "inline constexpr std::array<std::uint32_t, %zu> base2_pseudoprimes = {\n",
	            all.size());
	for (std::size_t i = 0; i < all.size(); ++i) {
		std::printf("%s%u,%s", i % 8 == 0 ? "    " : " ", all[i],
		            i % 8 == 7 || i + 1 == all.size() ? "\n" : "");
	}
	std::printf("};\n"
	            "// clang-format on\n"
	            "\n"
	            "} // namespace soinsu::primes\n");
	return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}
