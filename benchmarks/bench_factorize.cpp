// Speed of the factorizer on the heaviest kinds of query, beside two plain
// loops over the same odd divisors: one that spends a single remainder per
// tested divisor, and one that also recomputes its bound q / d + 1 with a
// second division each time.
//
// The time per tested divisor is "per_divisor" (seconds per divisor).
// factorize echoes large prime factors to standard output, so standard
// output goes to the null device and the results to standard error.
#include <cstdint>
#include <cstdio>
#include <iostream>

#include "benchmark/benchmark.h"

#include "soinsu/factorize.hpp"

namespace {

using soinsu::factor_table;

// Returns how many remainders factorize spends on query_value: its loops
// run again here with the same divisors and stops, without the table.
std::int64_t tested_divisors(std::int32_t query_value)
{
	std::int64_t tests = 1;
	std::int32_t rest = query_value;
	for (; rest % 2 == 0; rest /= 2) {
		++tests;
	}
	const std::int32_t bound = soinsu::divisor_bound(query_value);
	for (std::int32_t d = 3; d <= bound;) {
		++tests;
		if (rest % d == 0) {
			rest /= d;
		} else {
			d += 2;
		}
		if (rest == 1) {
			break;
		}
	}
	return tests;
}

void report_per_divisor(benchmark::State& state, std::int64_t tests)
{
	state.counters["divisors"] = static_cast<double>(tests);
	state.counters["per_divisor"] =
	    benchmark::Counter(static_cast<double>(tests),
	                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_factorize(benchmark::State& state)
{
	const auto query_value = static_cast<std::int32_t>(state.range(0));
	factor_table table;
	for (auto _ : state) {
		soinsu::clear_factor_table(table);
		soinsu::working_value = query_value;
		soinsu::factorize(query_value, table);
		benchmark::DoNotOptimize(table);
	}
	report_per_divisor(state, tested_divisors(query_value));
}
BENCHMARK(BM_factorize)
    ->Arg(2147483647)  // prime: every odd divisor up to 46339
    ->Arg(2146654199)  // 46327 * 46337
    ->Arg(2147483578)  // 2 * 1073741789
    ->Arg(223092870)   // the nine smallest primes
    ->Arg(1073741824); // 2^30

// One remainder per odd divisor up to the square root: the floor for any
// trial division over the same divisors.
void BM_plain_loop(benchmark::State& state)
{
	const auto q = static_cast<std::int32_t>(state.range(0));
	const std::int32_t bound = soinsu::divisor_bound(q);
	for (auto _ : state) {
		std::int32_t divided = 0;
		for (std::int32_t d = 3; d <= bound; d += 2) {
			divided += static_cast<std::int32_t>(q % d == 0);
		}
		benchmark::DoNotOptimize(divided);
	}
	report_per_divisor(state, (bound - 1) / 2);
}
BENCHMARK(BM_plain_loop)->Arg(2147483647);

// The same loop with its bound recomputed by a division before every test.
void BM_recomputed_bound(benchmark::State& state)
{
	const auto q = static_cast<std::int32_t>(state.range(0));
	std::int64_t tests = 0;
	for (auto _ : state) {
		std::int32_t divided = 0;
		tests = 0;
		for (std::int32_t d = 3; d < q / d + 1; d += 2) {
			divided += static_cast<std::int32_t>(q % d == 0);
			++tests;
		}
		benchmark::DoNotOptimize(divided);
	}
	report_per_divisor(state, tests);
}
BENCHMARK(BM_recomputed_bound)->Arg(2147483647);

} // namespace

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	if (std::freopen("/dev/null", "w", stdout) == nullptr) {
		return 1;
	}
	benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
	reporter.SetOutputStream(&std::cerr);
	reporter.SetErrorStream(&std::cerr);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
