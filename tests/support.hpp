// Helpers shared by the unit tests: capturing standard output, and Shift_JIS
// bytes made from readable UTF-8 text by the C library's iconv, which knows
// nothing of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iconv.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace soinsu::test {

// The rows of a factor table after the sentinel: (prime, exponent).
using rows = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Runs action with standard output captured and returns what it wrote.
template <class Action> std::string captured_stdout(Action&& action)
{
	testing::internal::CaptureStdout();
	action();
	return testing::internal::GetCapturedStdout();
}

// Names each case of a parameterized test after its name field.
struct by_name {
	template <class Case> std::string operator()(const testing::TestParamInfo<Case>& param_info) const
	{
		return param_info.param.name;
	}
};

// Returns text converted from one character set to another; throws when
// iconv cannot convert all of it.
inline std::string convert(std::string_view text, const char* from, const char* to)
{
	iconv_t cd = iconv_open(to, from);
	if (reinterpret_cast<std::intptr_t>(cd) == -1) { // iconv_open failed
		throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
	}
	std::string in(text);
	std::string out(in.size() * 4 + 16, '\0');
	char* in_ptr = in.data();
	char* out_ptr = out.data();
	std::size_t in_left = in.size();
	std::size_t out_left = out.size();
	const std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
	iconv_close(cd);
	if (done == static_cast<std::size_t>(-1) || in_left != 0) {
		throw std::runtime_error("iconv stopped at an unconvertible byte");
	}
	out.resize(out.size() - out_left);
	return out;
}

// Returns the Shift_JIS (code page 932) bytes of UTF-8 text.
inline std::string sjis(std::string_view utf8)
{
	return convert(utf8, "UTF-8", "CP932");
}

} // namespace soinsu::test
