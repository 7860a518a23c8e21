// The sets of numbers the benchmarks time the factorizer on: the 1000
// largest primes below 2^31, 1000 products of two primes just below the
// square root of 2^31, 20000 seeded uniform random values, and a few
// single numbers that take each path to its ends.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace soinsu::bench {

inline bool is_prime(std::int32_t n)
{
	if (n < 2) {
		return false;
	}
	for (std::int32_t d = 2; d <= n / d; ++d) {
		if (n % d == 0) {
			return false;
		}
	}
	return true;
}

inline std::vector<std::int32_t> largest_primes()
{
	std::vector<std::int32_t> primes;
	for (std::int32_t n = INT32_MAX; primes.size() < 1000; n -= 2) {
		if (is_prime(n)) {
			primes.push_back(n);
		}
	}
	return primes;
}

inline std::vector<std::int32_t> balanced_semiprimes()
{
	std::vector<std::int32_t> below; // primes from 46340 down
	for (std::int32_t n = 46340; below.size() < 60; --n) {
		if (is_prime(n)) {
			below.push_back(n);
		}
	}
	std::vector<std::int32_t> products;
	for (std::size_t i = 0; i < below.size() && products.size() < 1000; ++i) {
		for (std::size_t j = i; j < below.size() && products.size() < 1000; ++j) {
			products.push_back(below[i] * below[j]);
		}
	}
	return products;
}

inline std::vector<std::int32_t> random_values()
{
	std::mt19937 random(1997);
	std::uniform_int_distribution<std::int32_t> uniform(1, INT32_MAX);
	std::vector<std::int32_t> values(20000);
	std::generate(values.begin(), values.end(), [&] { return uniform(random); });
	return values;
}

struct named_set {
	const char* name;
	std::vector<std::int32_t> values;
};

inline const std::vector<named_set>& sets()
{
	static const std::vector<named_set> all = {
	    {"primes", largest_primes()},  {"semiprimes", balanced_semiprimes()},
	    {"random", random_values()},   {"2147483647", {2147483647}},
	    {"46327x46337", {2146654199}}, {"2x1073741789", {2147483578}},
	    {"223092870", {223092870}},    {"2^30", {1073741824}},
	};
	return all;
}

} // namespace soinsu::bench
