// Speed of the factorizer, per number, on every search path this CPU has:
// the three sets that the README's table reports, and five named values.
//   primes       the 1000 largest primes below 2^31
//   semiprimes   1000 products p * q of primes near 46341, below 2^31
//   random       20000 uniform random values in [1, 2^31 - 1]
// Beside them, the plain loop of one remainder per odd divisor that the
// factorizer replaced, on the largest prime.
//
// bench_factorize --write-sets DIR writes the three sets to DIR, one number
// a line, for the whole-program benchmark to feed to soinsu and to GNU
// factor; bench_factorize --chosen-path names the path factorize takes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"

#include "soinsu/factorize.hpp"

namespace {

using soinsu::factor_table;
using soinsu::search_path;

bool is_prime(std::int32_t n)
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

std::vector<std::int32_t> largest_primes()
{
	std::vector<std::int32_t> primes;
	for (std::int32_t n = INT32_MAX; primes.size() < 1000; n -= 2) {
		if (is_prime(n)) {
			primes.push_back(n);
		}
	}
	return primes;
}

std::vector<std::int32_t> balanced_semiprimes()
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

std::vector<std::int32_t> random_values()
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

const std::vector<named_set>& sets()
{
	static const std::vector<named_set> all = {
	    {"primes", largest_primes()},  {"semiprimes", balanced_semiprimes()},
	    {"random", random_values()},   {"2147483647", {2147483647}},
	    {"46327x46337", {2146654199}}, {"2x1073741789", {2147483578}},
	    {"223092870", {223092870}},    {"2^30", {1073741824}},
	};
	return all;
}

// Factors every value of the set per iteration; reports the time per number.
void factor_set(benchmark::State& state, const search_path* path, const std::vector<std::int32_t>& values)
{
	factor_table table;
	for (auto _ : state) {
		for (const std::int32_t value : values) {
			soinsu::clear_factor_table(table);
			benchmark::DoNotOptimize(soinsu::factor_on(*path, value, table));
			benchmark::ClobberMemory();
		}
	}
	state.counters["per_number"] =
	    benchmark::Counter(static_cast<double>(values.size()),
	                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The loop the factorizer replaced: a remainder per odd divisor up to the
// square root.
void BM_plain_loop(benchmark::State& state)
{
	const auto q = static_cast<std::int32_t>(state.range(0));
	for (auto _ : state) {
		std::int32_t divided = 0;
		for (std::int32_t d = 3; d <= q / d; d += 2) {
			divided += static_cast<std::int32_t>(q % d == 0);
		}
		benchmark::DoNotOptimize(divided);
	}
}
BENCHMARK(BM_plain_loop)->Arg(2147483647);

// Writes each of the three sets to DIR/NAME.txt; false when one cannot be.
bool write_sets(const std::string& directory)
{
	for (std::size_t i = 0; i < 3; ++i) {
		std::ofstream out(directory + "/" + sets()[i].name + ".txt");
		for (const std::int32_t value : sets()[i].values) {
			out << value << '\n';
		}
		if (!out) {
			return false;
		}
	}
	return true;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc == 3 && std::strcmp(argv[1], "--write-sets") == 0) {
		return write_sets(argv[2]) ? 0 : 1;
	}
	if (argc == 2 && std::strcmp(argv[1], "--chosen-path") == 0) {
		std::puts(soinsu::chosen_path().name);
		return 0;
	}
	for (const search_path& path : soinsu::search_paths()) {
		if (!soinsu::path_available(path)) {
			std::fprintf(stderr, "factorize/%s: not run, this %s no %s\n", path.name,
			             path.search == nullptr ? "build has" : "CPU has", path.needs);
			continue;
		}
		for (const named_set& set : sets()) {
			const std::string name = std::string("factorize/") + path.name + "/" + set.name;
			benchmark::RegisterBenchmark(name.c_str(), factor_set, &path, set.values);
		}
	}
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
