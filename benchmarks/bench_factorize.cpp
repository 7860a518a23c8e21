// Speed of the factorizer, per number, on every search path this CPU has:
// the three sets that the README's table reports, and five named values.
//   primes       the 1000 largest primes below 2^31
//   semiprimes   1000 products p * q of primes near 46341, below 2^31
//   random       20000 uniform random values in [1, 2^31 - 1]
// Beside them, the plain loop of one remainder per odd divisor that the
// factorizer replaced, on the largest prime.
//
// After them it prints the three sets beside GNU factor, found on PATH,
// as ratios: the factorizer along the chosen path and factor on the same
// numbers from a file, in --versus-factor=N interleaved rounds (31
// unless told; 0 for none), so that both meet the same state of the
// machine. Each time is the least of its rounds, factor's with its
// start-up (one number) taken off; the ratio is also given as the median
// of the rounds' own ratios. --versus-path=NAME compares another path
// than the chosen one, such as avx2 on a CPU that has AVX-512.
//
// bench_factorize --write-sets DIR writes the three sets to DIR, one number
// a line, for the whole-program benchmark to feed to soinsu and to GNU
// factor; bench_factorize --chosen-path names the path factorize takes.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <random>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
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

using seconds = std::chrono::duration<double>;

// Returns the seconds that GNU factor takes on the file of numbers, its
// output thrown away; a negative figure when it cannot be run or fails.
double time_gnu_factor(const std::string& numbers)
{
	posix_spawn_file_actions_t files;
	posix_spawn_file_actions_init(&files);
	posix_spawn_file_actions_addopen(&files, 0, numbers.c_str(), O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
	char name[] = "factor";
	char* const argv[] = {name, nullptr};
	const auto start = std::chrono::steady_clock::now();
	pid_t child = 0;
	const int failed = posix_spawnp(&child, name, &files, nullptr, argv, environ);
	posix_spawn_file_actions_destroy(&files);
	int status = 0;
	if (failed != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
	    WEXITSTATUS(status) != 0) {
		return -1;
	}
	return seconds(std::chrono::steady_clock::now() - start).count();
}

// Returns the seconds that path takes on every value, once.
double time_core(const search_path& path, const std::vector<std::int32_t>& values)
{
	factor_table table;
	const auto start = std::chrono::steady_clock::now();
	for (const std::int32_t value : values) {
		soinsu::clear_factor_table(table);
		benchmark::DoNotOptimize(soinsu::factor_on(path, value, table));
		benchmark::ClobberMemory();
	}
	return seconds(std::chrono::steady_clock::now() - start).count();
}

// Writes values to a new file in directory; returns its path, or an empty
// string when it cannot be written.
std::string write_numbers(const std::string& directory, const char* name,
                          const std::vector<std::int32_t>& values)
{
	const std::string path = directory + "/" + name + ".txt";
	std::ofstream out(path);
	for (const std::int32_t value : values) {
		out << value << '\n';
	}
	return out ? path : std::string();
}

double median(std::vector<double> figures)
{
	std::sort(figures.begin(), figures.end());
	return figures[figures.size() / 2];
}

// Prints the three sets along path beside GNU factor over `rounds`
// interleaved rounds; false when factor could not be run.
bool versus_gnu_factor(const search_path& path, int rounds)
{
	char directory[] = "/tmp/bench_factorize.XXXXXX";
	if (mkdtemp(directory) == nullptr) {
		return false;
	}
	struct row {
		const char* label;
		std::vector<std::int32_t> values; // the set, repeated to some 20000 numbers
		std::string file;
		double core = 1e9;
		double factor = 1e9;
		std::vector<double> ratios;
	};
	std::vector<row> rows;
	const char* const labels[] = {"A: the 1000 largest primes below 2^31",
	                              "B: 1000 products p*q near the root", "C: 20000 uniform random values"};
	for (std::size_t i = 0; i < 3; ++i) {
		row added{labels[i], {}, {}, 1e9, 1e9, {}};
		while (added.values.size() < 20000) {
			added.values.insert(added.values.end(), sets()[i].values.begin(), sets()[i].values.end());
		}
		added.file = write_numbers(directory, sets()[i].name, added.values);
		rows.push_back(added);
	}
	const std::string one = write_numbers(directory, "one", {1});
	bool ran = !one.empty();
	for (int round = 0; round < rounds && ran; ++round) {
		const double start_up = time_gnu_factor(one);
		for (row& r : rows) {
			const double count = static_cast<double>(r.values.size());
			const double core = time_core(path, r.values) / count;
			const double factor = (time_gnu_factor(r.file) - start_up) / count;
			ran = ran && start_up >= 0 && !r.file.empty() && factor > 0;
			r.core = std::min(r.core, core);
			r.factor = std::min(r.factor, factor);
			r.ratios.push_back(core / factor);
		}
	}
	for (const row& r : rows) {
		std::remove(r.file.c_str());
	}
	std::remove(one.c_str());
	rmdir(directory);
	if (!ran) {
		return false;
	}
	std::printf("\nThe %s path beside GNU factor, per number (least of %d interleaved rounds):\n", path.name,
	            rounds);
	std::printf("%-40s %10s %12s %8s %14s\n", "set", "soinsu", "GNU factor", "ratio", "median ratio");
	for (const row& r : rows) {
		std::printf("%-40s %8.1fns %10.1fns %8.3f %14.3f\n", r.label, r.core * 1e9, r.factor * 1e9,
		            r.core / r.factor, median(r.ratios));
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
	int rounds = 31;
	const search_path* versus_path = &soinsu::chosen_path();
	constexpr std::string_view versus = "--versus-factor=";
	constexpr std::string_view along = "--versus-path=";
	for (int i = 1; i < argc;) {
		const std::string_view argument = argv[i];
		if (argument.starts_with(versus)) {
			rounds = std::atoi(argv[i] + versus.size());
		} else if (argument.starts_with(along)) {
			const auto named = std::find_if(
			    soinsu::search_paths().begin(), soinsu::search_paths().end(),
			    [&](const search_path& path) { return argument.substr(along.size()) == path.name; });
			if (named == soinsu::search_paths().end() || !soinsu::path_available(*named)) {
				std::fprintf(stderr, "bench_factorize: no path %s here\n", argv[i] + along.size());
				return 1;
			}
			versus_path = &*named;
		} else {
			++i;
			continue;
		}
		std::copy(argv + i + 1, argv + argc + 1, argv + i);
		--argc;
	}
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	if (rounds > 0 && !versus_gnu_factor(*versus_path, rounds)) {
		std::fprintf(stderr, "bench_factorize: GNU factor could not be run: no comparison\n");
	}
	return 0;
}
