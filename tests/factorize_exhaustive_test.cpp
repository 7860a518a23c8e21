// Every search path of the factorizer on every value it can be asked,
// from 1 to 2147483647, each answer checked as the long sweeps check
// theirs. It takes the better part of an hour of CPU a path, so it
// carries the label "exhaustive", which no ordinary run and no CI run
// asks for: `ctest --preset exhaustive` does.
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "agreement.hpp"
#include "soinsu/factorize.hpp"

namespace soinsu {
namespace {

class Exhaustive : public test::EveryPath {};

TEST_P(Exhaustive, EveryValue)
{
	const search_path& path = *GetParam();
	constexpr std::int64_t last = INT32_MAX;
	constexpr std::int64_t block = 1 << 16;
	std::vector<std::string> found;
	std::mutex found_lock;
	test::spread(static_cast<std::size_t>(last / block + 1), [&](std::size_t b) {
		const std::int64_t first = std::max<std::int64_t>(1, static_cast<std::int64_t>(b) * block);
		const std::int64_t end = std::min(last + 1, static_cast<std::int64_t>(b + 1) * block);
		for (std::int64_t n = first; n < end; ++n) {
			const auto value = static_cast<std::int32_t>(n);
			if (!test::is_the_answer_for(value, test::factored(path, value))) {
				const std::lock_guard hold(found_lock);
				if (found.size() < 10) {
					std::ostringstream what;
					what << path.name << " differs for " << value;
					found.push_back(what.str());
				}
			}
		}
	});
	EXPECT_EQ(found, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Exhaustive, Exhaustive, testing::ValuesIn(test::every_path()), test::by_path_name{});

} // namespace
} // namespace soinsu
