// web_bench: the factorizer's time per number on every search path of the
// WebAssembly build, for the benchmarks' three sets, in whatever runs it
// (node, or a browser through benchmarks/web_bench.js). Prints one line a
// path and set: the path, the set, the nanoseconds per number. It is a
// benchmark, not a test: it asserts nothing.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "number_sets.hpp"
#include "soinsu/factorize.hpp"

int main()
{
	using clock = std::chrono::steady_clock;
	std::int64_t sink = 0; // keeps the work from being optimized away
	for (const soinsu::search_path& path : soinsu::search_paths()) {
		if (!soinsu::path_available(path)) {
			continue;
		}
		for (const soinsu::bench::named_set& set : soinsu::bench::sets()) {
			if (set.values.size() < 1000) {
				continue; // the single numbers say little of a time per number
			}
			double best = 1e300;
			for (int round = 0; round < 5; ++round) {
				const auto start = clock::now();
				std::size_t count = 0;
				while (clock::now() - start < std::chrono::milliseconds(200)) {
					for (const std::int32_t value : set.values) {
						soinsu::factor_table table;
						soinsu::clear_factor_table(table);
						sink += soinsu::factor_on(path, value, table) + table.count;
					}
					count += set.values.size();
				}
				const std::chrono::duration<double, std::nano> took = clock::now() - start;
				best = std::min(best, took.count() / static_cast<double>(count));
			}
			std::printf("%s %s %.1f\n", path.name, set.name, best);
		}
	}
	std::fprintf(stderr, "(%lld)\n", static_cast<long long>(sink));
	return 0;
}
