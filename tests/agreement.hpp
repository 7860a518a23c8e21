// What the factorizer's search paths are held to: the plain trial division
// by 2 and then every odd number up to the square root of the query, with
// the early stop once nothing is left, where a fixture is small; on the
// long sweeps, a check of the answer itself, which costs far less: rows
// of primes in increasing order whose powers multiply out to the query,
// and the echo exactly where the loop's bound puts it. Each path must give
// the same rows and the same echo on every value; the values are shared
// out among threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

#include "soinsu/factorize.hpp"

namespace soinsu {

// Names a path in a test's output, where a pointer would say nothing.
inline void PrintTo(const search_path* path, std::ostream* os)
{
	*os << path->name;
}

} // namespace soinsu

namespace soinsu::test {

struct result {
	std::vector<std::int32_t> rows; // prime, exponent, prime, exponent, ...
	std::int32_t echo;              // 0 for none

	bool operator==(const result&) const = default;
};

// The plain loop, a remainder per tested divisor, the bound from the
// query, every divisor tested again for as long as it divides.
inline result plain_loop(std::int32_t query_value)
{
	result r{{}, 0};
	std::int32_t rest = query_value;
	std::int32_t last = 0;
	const auto divide = [&](std::int32_t d) {
		if (d != last) {
			r.rows.insert(r.rows.end(), {d, 0});
		}
		++r.rows.back();
		last = d;
		rest /= d;
	};
	while (rest % 2 == 0) {
		divide(2);
	}
	for (std::int32_t d = 3; d <= query_value / d && rest != 1;) {
		if (rest % d == 0) {
			divide(d);
		} else {
			d += 2;
		}
	}
	if (rest != 1) {
		r.rows.insert(r.rows.end(), {rest, 1});
		r.echo = rest;
	}
	return r;
}

// The primes up to 46337, the largest below the square root of 2^31, by a
// sieve of the test's own, built once.
inline const std::vector<std::int32_t>& primes_below_the_root()
{
	static const std::vector<std::int32_t> primes = [] {
		constexpr std::int32_t last = 46337;
		std::vector<bool> composite(last + 1);
		std::vector<std::int32_t> found;
		for (std::int32_t n = 2; n <= last; ++n) {
			if (!composite[static_cast<std::size_t>(n)]) {
				found.push_back(n);
				for (auto m = static_cast<std::int64_t>(n) * n; m <= last; m += n) {
					composite[static_cast<std::size_t>(m)] = true;
				}
			}
		}
		return found;
	}();
	return primes;
}

// Returns base to the power exponent modulo m, in plain 64-bit arithmetic.
inline std::uint64_t power_modulo(std::uint64_t base, std::uint32_t exponent, std::uint32_t m)
{
	std::uint64_t power = 1;
	base %= m;
	for (; exponent != 0; exponent >>= 1) {
		if ((exponent & 1U) != 0) {
			power = power * base % m;
		}
		base = base * base % m;
	}
	return power;
}

// Returns whether n is prime: the strong probable-prime test to the bases
// 2, 3, 5 and 7, which decides every number below 3215031751, done apart
// from the program's own (other bases, no Montgomery arithmetic), so that
// the sweeps can afford it on every value.
inline bool is_prime(std::int32_t n)
{
	if (n < 2) {
		return false;
	}
	constexpr std::uint32_t bases[] = {2, 3, 5, 7};
	const auto m = static_cast<std::uint32_t>(n);
	const auto* divisor =
	    std::find_if(std::begin(bases), std::end(bases), [&](std::uint32_t base) { return m % base == 0; });
	if (divisor != std::end(bases)) {
		return m == *divisor;
	}
	std::uint32_t odd = m - 1;
	int twos = 0;
	for (; odd % 2 == 0; odd /= 2) {
		++twos;
	}
	return std::all_of(std::begin(bases), std::end(bases), [&](std::uint32_t base) {
		std::uint64_t x = power_modulo(base, odd, m);
		for (int k = 1; k < twos && x != 1 && x != m - 1; ++k) {
			x = x * x % m;
			if (x == 1) {
				return false; // a square root of 1 other than -1
			}
		}
		return x == 1 || x == m - 1;
	});
}

// Returns whether r is the answer the program owes for query_value: the
// rows hold primes in increasing order with exponents of at least 1, whose
// powers multiply out to query_value, and the echo is the largest prime
// exactly when it is odd and its square is above query_value.
inline bool is_the_answer_for(std::int32_t query_value, const result& r)
{
	std::int64_t product = 1;
	std::int32_t previous = 1;
	for (std::size_t at = 0; at + 1 < r.rows.size(); at += 2) {
		const std::int32_t prime = r.rows[at];
		const std::int32_t exponent = r.rows[at + 1];
		if (prime <= previous || exponent < 1 || !is_prime(prime)) {
			return false;
		}
		for (std::int32_t k = 0; k < exponent; ++k) {
			product *= prime;
			if (product > query_value) {
				return false;
			}
		}
		previous = prime;
	}
	const auto square = static_cast<std::int64_t>(previous) * previous;
	const bool echoed = previous % 2 == 1 && square > query_value;
	return r.rows.size() % 2 == 0 && product == query_value && r.echo == (echoed ? previous : 0);
}

inline result factored(const search_path& path, std::int32_t query_value)
{
	factor_table table;
	clear_factor_table(table);
	result r{{}, factor_on(path, query_value, table)};
	for (std::size_t row = 1; row <= static_cast<std::size_t>(table.count); ++row) {
		r.rows.insert(r.rows.end(), {table.primes[row], table.exponents[row]});
	}
	return r;
}

// Runs check(i) for every index from 0 to count - 1, spread over threads.
template <class Check> void spread(std::size_t count, Check check)
{
#ifdef __EMSCRIPTEN__
	// A WebAssembly build has no threads without SharedArrayBuffer.
	for (std::size_t i = 0; i < count; ++i) {
		check(i);
	}
#else
	const std::size_t workers = std::clamp(std::thread::hardware_concurrency(), 1U, 16U);
	std::vector<std::thread> threads;
	for (std::size_t w = 0; w < workers; ++w) {
		threads.emplace_back([&, w] {
			for (std::size_t i = w; i < count; i += workers) {
				check(i);
			}
		});
	}
	for (std::thread& thread : threads) {
		thread.join();
	}
#endif
}

// Returns the first few values whose result on path, got, is refused by
// accepts(got, i), i being the value's index.
template <class Accepts>
std::vector<std::string> disagreements(const search_path& path, const std::vector<std::int32_t>& values,
                                       Accepts accepts)
{
	std::vector<std::string> found;
	std::mutex found_lock;
	spread(values.size(), [&](std::size_t i) {
		if (!accepts(factored(path, values[i]), i)) {
			const std::lock_guard hold(found_lock);
			if (found.size() < 10) {
				std::ostringstream what;
				what << path.name << " differs for " << values[i];
				found.push_back(what.str());
			}
		}
	});
	return found;
}

// Every path of this kind of CPU as a test parameter, named after it.
class EveryPath : public testing::TestWithParam<const search_path*> {
protected:
	// Skips the test, saying why, when this build or this CPU lacks the path.
	void SetUp() override
	{
		const search_path& path = *GetParam();
		if (path.search == nullptr) {
			GTEST_SKIP() << "this build has no " << path.needs << " path";
		}
		if (!path_available(path)) {
			GTEST_SKIP() << "this CPU has no " << path.needs;
		}
	}
};

inline std::vector<const search_path*> every_path()
{
	std::vector<const search_path*> all;
	std::transform(search_paths().begin(), search_paths().end(), std::back_inserter(all),
	               [](const search_path& path) { return &path; });
	return all;
}

struct by_path_name {
	std::string operator()(const testing::TestParamInfo<const search_path*>& info) const
	{
		return info.param->name;
	}
};

} // namespace soinsu::test
