// Every search path of the factorizer against the plain trial division by
// 2 and then every odd number up to the square root of the query, with the
// early stop once nothing is left: the rows, the echo and what is left must
// agree on every value of the sets below. The sets are large, so they are
// shared out among threads, and a sanitized build checks a smaller share.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

#include "soinsu/factorize.hpp"

namespace soinsu {
namespace {

#ifdef SOINSU_SANITIZED
constexpr std::int32_t share = 50; // one value in 50
#else
constexpr std::int32_t share = 1;
#endif

struct result {
	std::vector<std::int32_t> rows; // prime, exponent, prime, exponent, ...
	std::int32_t echo;              // 0 for none
	std::int32_t left;              // working_value on return

	bool operator==(const result&) const = default;
};

// The plain loop, a remainder per tested divisor, the bound from the
// query, every divisor tested again for as long as it divides.
result reference(std::int32_t query_value)
{
	result r{{}, 0, 1};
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
		r.left = rest;
	}
	return r;
}

result factored(search_path path, std::int32_t query_value)
{
	factor_table table;
	clear_factor_table(table);
	result r{{}, factor_on(path, query_value, table), 1};
	for (std::size_t row = 1; row <= static_cast<std::size_t>(table.count); ++row) {
		r.rows.insert(r.rows.end(), {table.primes[row], table.exponents[row]});
	}
	if (r.echo != 0) {
		r.left = r.echo;
	}
	return r;
}

// Checks every available path on every value that value_at gives for the
// indexes 0 to count - 1; returns the disagreements, at most a few.
template <class ValueAt> std::vector<std::string> disagreements(std::int64_t count, ValueAt value_at)
{
	std::vector<search_path> paths;
	std::copy_if(std::begin(search_paths), std::end(search_paths), std::back_inserter(paths), path_available);
	std::vector<std::string> found;
	std::mutex found_lock;
	const auto check_from = [&](std::int64_t first, std::int64_t step) {
		for (std::int64_t i = first; i < count; i += step) {
			const std::int32_t value = value_at(i);
			const result expected = reference(value);
			for (const search_path path : paths) {
				if (factored(path, value) != expected) {
					const std::lock_guard hold(found_lock);
					if (found.size() < 10) {
						std::ostringstream what;
						what << "path " << static_cast<int>(path) << " differs for " << value;
						found.push_back(what.str());
					}
				}
			}
		}
	};
	const auto workers = static_cast<std::int64_t>(std::clamp(std::thread::hardware_concurrency(), 1U, 16U));
	std::vector<std::thread> threads;
	for (std::int64_t w = 0; w < workers; ++w) {
		threads.emplace_back(check_from, w * share, workers * share);
	}
	for (std::thread& thread : threads) {
		thread.join();
	}
	return found;
}

using strings = std::vector<std::string>;

TEST(FactorizeAgreement, EveryValueUpTo10To7)
{
	EXPECT_EQ(disagreements(10'000'000, [](std::int64_t i) { return static_cast<std::int32_t>(i + 1); }),
	          strings{});
}

TEST(FactorizeAgreement, EveryValueWithin10To5OfTheLargest)
{
	EXPECT_EQ(disagreements(100'001, [](std::int64_t i) { return static_cast<std::int32_t>(INT32_MAX - i); }),
	          strings{});
}

TEST(FactorizeAgreement, EveryProductOfTwoPrimesNearTheSquareRoot)
{
	std::vector<std::int32_t> primes;
	for (std::int32_t n = 44001; n < 48000; n += 2) {
		if (const result r = reference(n); r.rows.size() == 2 && r.rows[0] == n) {
			primes.push_back(n);
		}
	}
	std::vector<std::int32_t> products;
	for (std::size_t i = 0; i < primes.size(); ++i) {
		for (std::size_t j = i; j < primes.size(); ++j) {
			if (std::int64_t{primes[i]} * primes[j] <= INT32_MAX) {
				products.push_back(primes[i] * primes[j]);
			}
		}
	}
	ASSERT_GT(products.size(), 10'000U);
	EXPECT_EQ(disagreements(static_cast<std::int64_t>(products.size()),
	                        [&](std::int64_t i) { return products[static_cast<std::size_t>(i)]; }),
	          strings{});
}

TEST(FactorizeAgreement, AMillionSeededRandomValues)
{
	std::mt19937 random(20261220);
	std::uniform_int_distribution<std::int32_t> uniform(1, INT32_MAX);
	std::vector<std::int32_t> values(1'000'000);
	std::generate(values.begin(), values.end(), [&] { return uniform(random); });
	EXPECT_EQ(disagreements(static_cast<std::int64_t>(values.size()),
	                        [&](std::int64_t i) { return values[static_cast<std::size_t>(i)]; }),
	          strings{});
}

TEST(FactorizeAgreement, ChosenPathIsTheWidestAvailable)
{
	const search_path chosen = chosen_path();
	EXPECT_TRUE(path_available(chosen));
	EXPECT_TRUE(path_available(search_path::portable));
	for (int wider = static_cast<int>(chosen) + 1; wider <= static_cast<int>(search_path::avx512); ++wider) {
		EXPECT_FALSE(path_available(static_cast<search_path>(wider)));
	}
}

} // namespace
} // namespace soinsu
