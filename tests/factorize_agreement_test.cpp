// Every search path of the factorizer against the plain trial division, on
// a fixture of some 40,000 values that reaches every row of the prime
// table. For each odd prime p up to 46337 it holds p itself, p squared,
// its highest power, p times each of the next four primes, and p times the
// largest prime q with p * q below 2^31. So each row is the smallest factor
// of some values, where the search must stop at it, and every row before
// it is passed on the way there, where the search must not; the root of p
// times the next prime lies between the two, where the search's bound is
// tested, and p times p + 1 puts p exactly at the square root's floor,
// where it must not be echoed; and a large prime left over after p tests
// the primality test and the echo; p times the next two primes leaves a
// composite after p, where the primality test must say so. The strong
// pseudoprimes, composites that pass one or two of
// the primality test's bases, must all still be factored.
//
// This runs in every test run; the long sweeps are in
// factorize_sweep_test.cpp. Both this test and the factorizer it checks
// are built optimized, so that a fault that only the optimizer brings out
// is caught here too.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "agreement.hpp"
#include "expected_path.hpp"
#include "soinsu/factorize.hpp"

namespace soinsu {
namespace {

using test::EveryPath;

// Composites that pass the strong probable-prime test to one of the bases
// 2, 7 and 61 (the smallest few), and every composite below 2^31 that
// passes two of the three.
constexpr std::int32_t strong_pseudoprimes[] = {
    // base 2
    2047,
    3277,
    4033,
    4681,
    8321,
    15841,
    // base 7
    25,
    325,
    703,
    2101,
    2353,
    4525,
    11041,
    14089,
    // two of the bases
    79381,
    178709,
    314821,
    721801,
    764941,
    916327,
    954271,
    1024651,
    1590751,
    1869211,
    1963501,
    2205967,
    2269093,
    2284453,
    2387797,
    2814283,
    3383353,
    3539101,
    5090821,
    5489641,
    6386993,
    6969511,
    9006401,
    9863461,
    12890503,
    15188557,
    19328653,
    20261251,
    22187791,
    27509653,
    31470211,
    36307981,
    36765901,
    37649503,
    37769887,
    42984589,
    47131657,
    48191653,
    51302353,
    53638903,
    58449847,
    58986091,
    59631211,
    60229121,
    60581401,
    69885649,
    72543547,
    73527301,
    74927161,
    77594653,
    79417801,
    87558127,
    94612771,
    94775927,
    96904081,
    98907997,
    99115297,
    100662941,
    115804501,
    116090081,
    118277581,
    132338881,
    134767153,
    135969401,
    137932321,
    143168581,
    146884393,
    147287141,
    149848201,
    150155039,
    152368133,
    157405249,
    165283471,
    167692141,
    169234003,
    178482151,
    179820257,
    180497633,
    184081577,
    189714193,
    192241901,
    192857761,
    206504033,
    220222297,
    226359547,
    238171201,
    240785047,
    252853921,
    257590661,
    258503701,
    284166877,
    284736091,
    299736181,
    315351521,
    329153653,
    342614533,
    348989101,
    351910021,
    359394751,
    373669453,
    382536001,
    410680357,
    414368641,
    415476343,
    417779909,
    418192133,
    418196489,
    418226581,
    461272267,
    464012033,
    471168253,
    471697799,
    475969231,
    482164597,
    483029821,
    493108481,
    518820101,
    529214311,
    552163333,
    554494951,
    568902001,
    576691741,
    579956653,
    588942847,
    599135767,
    651514753,
    659526601,
    682528687,
    702683101,
    705883951,
    746331041,
    751705597,
    753594001,
    756205633,
    773131927,
    776728661,
    816024161,
    830664451,
    842824981,
    858687103,
    878940833,
    897756751,
    910202509,
    920375821,
    921134551,
    932098133,
    932148253,
    967714021,
    1009140161,
    1011319501,
    1027744453,
    1034283421,
    1054999441,
    1064519011,
    1070941987,
    1072898711,
    1084444481,
    1138471951,
    1168256953,
    1182385121,
    1183338241,
    1213347691,
    1221127013,
    1262139271,
    1301504497,
    1392189569,
    1397357851,
    1414154827,
    1417897909,
    1432548937,
    1461307717,
    1464568381,
    1497221281,
    1528102801,
    1574362441,
    1579079503,
    1617921667,
    1638294661,
    1650682153,
    1716774481,
    1760706811,
    1792442737,
    1804906517,
    1856689453,
    1899525601,
    1909566073,
    1914303841,
    1921309633,
    1930534453,
    1934350351,
    1943951041,
    2039888131,
    2057835781,
    2101744837,
    2141340833,
};

std::vector<std::int32_t> fixture_values()
{
	// Every odd prime whose square is below 2^31: the table's rows.
	const std::vector<std::int32_t> primes(test::primes_below_the_root().begin() + 1,
	                                       test::primes_below_the_root().end());
	std::vector<std::int32_t> values(std::begin(strong_pseudoprimes), std::end(strong_pseudoprimes));
	for (std::size_t i = 0; i < primes.size(); ++i) {
		const std::int64_t p = primes[i];
		values.push_back(static_cast<std::int32_t>(p));
		std::int64_t power = p * p;
		values.push_back(static_cast<std::int32_t>(power));
		while (power * p <= INT32_MAX) {
			power *= p;
		}
		values.push_back(static_cast<std::int32_t>(power));
		for (const std::int64_t neighbour : {p - 1, p + 1}) {
			if (p * neighbour <= INT32_MAX) {
				values.push_back(static_cast<std::int32_t>(p * neighbour));
			}
		}
		for (std::size_t j = i + 1; j < primes.size() && j <= i + 4 && p * primes[j] <= INT32_MAX; ++j) {
			values.push_back(static_cast<std::int32_t>(p * primes[j]));
		}
		// Three neighbours: once the first is divided out past the rows
		// searched before the primality test, what is left is composite.
		if (i + 2 < primes.size() && p * primes[i + 1] * primes[i + 2] <= INT32_MAX) {
			values.push_back(static_cast<std::int32_t>(p * primes[i + 1] * primes[i + 2]));
		}
		auto q = static_cast<std::int32_t>(INT32_MAX / p);
		while (q > p && !test::is_prime(q)) {
			--q;
		}
		if (q > p) {
			values.push_back(static_cast<std::int32_t>(p * q));
		}
	}
	values.push_back(INT32_MAX);
	return values;
}

// The fixture and what the plain loop gives for it, computed once; or,
// where SOINSU_REFERENCE_PATH names a path (under an emulator, whose
// plain loop would take minutes), what that path gives, the path itself
// checked against the plain loop natively.
struct fixture {
	std::vector<std::int32_t> values = fixture_values();
	std::vector<test::result> expected = [this] {
		const char* named = std::getenv("SOINSU_REFERENCE_PATH");
		const auto paths = test::every_path();
		const auto reference = std::find_if(paths.begin(), paths.end(), [&](const search_path* path) {
			return named != nullptr && std::string(path->name) == named;
		});
		std::vector<test::result> results(values.size());
		test::spread(values.size(), [&](std::size_t i) {
			results[i] = reference != paths.end() ? test::factored(**reference, values[i])
			                                      : test::plain_loop(values[i]);
		});
		return results;
	}();
};

const fixture& shared_fixture()
{
	static const fixture built;
	return built;
}

TEST_P(EveryPath, AgreesOnEveryRowOfThePrimeTable)
{
	const fixture& f = shared_fixture();
	ASSERT_GT(f.values.size(), 30'000U);
	EXPECT_EQ(
	    test::disagreements(*GetParam(), f.values,
	                        [&](const test::result& got, std::size_t i) { return got == f.expected[i]; }),
	    std::vector<std::string>{});
}

// Every composite that passes the primality test's one base must still be
// factored: the test takes a number that passes for a prime unless the
// table lists it, so an entry missing from the table fails here.
TEST_P(EveryPath, FactorsEveryBase2Pseudoprime)
{
	const std::vector<std::int32_t> values(base2_pseudoprimes().begin(), base2_pseudoprimes().end());
	EXPECT_EQ(test::disagreements(*GetParam(), values,
	                              [&](const test::result& got, std::size_t i) {
		                              return test::is_the_answer_for(values[i], got);
	                              }),
	          std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Fixture, EveryPath, testing::ValuesIn(test::every_path()), test::by_path_name{});

// The table of those composites: each one odd, composite and passing the
// strong test to the base 2 (here in plain arithmetic), in increasing
// order, and as many as there are below 2^31 (the exhaustive tests write
// the table again from a sieve and compare).
TEST(Base2Pseudoprimes, AreSortedCompositesThatPassTheTest)
{
	const auto table = base2_pseudoprimes();
	EXPECT_EQ(table.size(), 1736U);
	EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
	EXPECT_EQ(std::adjacent_find(table.begin(), table.end()), table.end());
	for (const std::uint32_t n : table) {
		ASSERT_EQ(n % 2, 1U) << n;
		EXPECT_FALSE(test::is_prime(static_cast<std::int32_t>(n))) << n;
		const int twos = std::countr_zero(n - 1);
		std::uint64_t x = test::power_modulo(2, (n - 1) >> twos, n);
		bool passes = x == 1 || x == n - 1;
		for (int k = 1; k < twos && !passes; ++k) {
			x = x * x % n;
			passes = x == n - 1;
		}
		EXPECT_TRUE(passes) << n << " does not pass the strong test to the base 2";
	}
}

// The path this machine must take, from the CPU's own flags, or as CI
// names it in SOINSU_EXPECTED_PATH where the CPU is emulated, whose flags
// the kernel does not see; the factorizer's choice must match.
TEST(ChosenPath, IsTheOneThisMachineShouldTake)
{
	const char* named = std::getenv("SOINSU_EXPECTED_PATH");
	const std::string expected = named != nullptr && *named != '\0' ? named : test::path_from_the_cpu();
	if (expected.empty()) {
		GTEST_SKIP() << "neither SOINSU_EXPECTED_PATH nor this CPU's flags name the path";
	}
	EXPECT_EQ(std::string(chosen_path().name), expected);
}

} // namespace
} // namespace soinsu
