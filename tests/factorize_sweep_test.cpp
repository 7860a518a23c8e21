// Every search path of the factorizer against the plain trial division on
// the long sweeps: every value up to 10^7, the 10^5 values below 2^31,
// every product of two primes near the square root of 2^31, and a million
// seeded random values. They take minutes, so they carry the label
// "expensive": CI runs them, the ordinary test run leaves them out.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "agreement.hpp"
#include "soinsu/factorize.hpp"

namespace soinsu {
namespace {

using strings = std::vector<std::string>;
using values = std::vector<std::int32_t>;

class Sweep : public test::EveryPath {};

// Checks the path's answer on every value.
strings sweep(const search_path& path, const values& all)
{
	return test::disagreements(path, all, [&](const test::result& got, std::size_t i) {
		return test::is_the_answer_for(all[i], got);
	});
}

TEST_P(Sweep, EveryValueUpTo10To7)
{
	values all(10'000'000);
	for (std::size_t i = 0; i < all.size(); ++i) {
		all[i] = static_cast<std::int32_t>(i + 1);
	}
	EXPECT_EQ(sweep(*GetParam(), all), strings{});
}

TEST_P(Sweep, EveryValueWithin10To5OfTheLargest)
{
	values all(100'001);
	for (std::size_t i = 0; i < all.size(); ++i) {
		all[i] = INT32_MAX - static_cast<std::int32_t>(i);
	}
	EXPECT_EQ(sweep(*GetParam(), all), strings{});
}

TEST_P(Sweep, EveryProductOfTwoPrimesNearTheSquareRoot)
{
	values primes;
	for (std::int32_t n = 44001; n < 48000; n += 2) {
		if (test::is_prime(n)) {
			primes.push_back(n);
		}
	}
	values products;
	for (std::size_t i = 0; i < primes.size(); ++i) {
		for (std::size_t j = i; j < primes.size(); ++j) {
			if (std::int64_t{primes[i]} * primes[j] <= INT32_MAX) {
				products.push_back(primes[i] * primes[j]);
			}
		}
	}
	ASSERT_GT(products.size(), 10'000U);
	EXPECT_EQ(sweep(*GetParam(), products), strings{});
}

TEST_P(Sweep, AMillionSeededRandomValues)
{
	std::mt19937 random(20261220);
	std::uniform_int_distribution<std::int32_t> uniform(1, INT32_MAX);
	values all(1'000'000);
	std::generate(all.begin(), all.end(), [&] { return uniform(random); });
	EXPECT_EQ(sweep(*GetParam(), all), strings{});
}

INSTANTIATE_TEST_SUITE_P(Expensive, Sweep, testing::ValuesIn(test::every_path()), test::by_path_name{});

} // namespace
} // namespace soinsu
