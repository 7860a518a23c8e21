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

#include "number_sets.hpp"
#include "soinsu/factorize.hpp"

namespace {

using soinsu::factor_table;
using soinsu::search_path;
using soinsu::bench::sets;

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
		for (const soinsu::bench::named_set& set : sets()) {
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
