// The strong probable-prime test to the base 2, in each of the ways it
// keeps its values, against the same test done plainly: on every odd
// number from 3 to 2^20, where the exponent has the fewest bits, and on
// the 2^19 odd numbers below 2^31, where it has the most. A test whose
// answer is wrong the other way, failing a prime, loses no factor, so the
// factorizer's own fixture could not see it: only its speed would.
#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "agreement.hpp"
#include "probable_prime.hpp"

namespace soinsu::primes {
namespace {

// Returns whether odd n passes: 2^odd is 1, or one of its squarings by
// 2^twos, n - 1 = odd * 2^twos, gives -1.
bool passes_plainly(std::uint32_t n)
{
	std::uint32_t odd = n - 1;
	int twos = 0;
	for (; odd % 2 == 0; odd /= 2) {
		++twos;
	}
	std::uint64_t x = test::power_modulo(2, odd, n);
	if (x == 1) {
		return true;
	}
	for (int k = 1; k < twos && x != n - 1; ++k) {
		x = x * x % n;
	}
	return x == n - 1;
}

// Returns whether odd n passes the test kept as `how` says.
template <keeping how> bool passes(std::uint32_t n)
{
	strong_test<how> test(n);
	while (test.squaring_left()) {
		test.square_in_bit();
	}
	return test.passes();
}

struct form {
	const char* name;
	bool (*passes)(std::uint32_t n);
};

constexpr form forms[] = {{"alone", passes<keeping::alone>},
                          {"beside_search", passes<keeping::beside_search>}};

class StrongTest : public testing::TestWithParam<form> {};

TEST_P(StrongTest, AgreesWithThePlainTest)
{
	std::vector<std::string> differing;
	const auto check = [&](std::uint32_t n) {
		if (GetParam().passes(n) != passes_plainly(n) && differing.size() < 10) {
			differing.push_back(std::to_string(n));
		}
	};
	for (std::uint32_t n = 3; n < 1U << 20; n += 2) {
		check(n);
	}
	for (std::uint32_t n = (1U << 31) - (1U << 20) + 1; n < 1U << 31; n += 2) {
		check(n);
	}
	EXPECT_EQ(differing, std::vector<std::string>{});
}

struct by_form_name {
	std::string operator()(const testing::TestParamInfo<form>& info) const
	{
		return info.param.name;
	}
};

INSTANTIATE_TEST_SUITE_P(Forms, StrongTest, testing::ValuesIn(forms), by_form_name{});

} // namespace
} // namespace soinsu::primes
