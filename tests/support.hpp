// Helpers shared by the unit tests: streams over scratch files, and
// Shift_JIS bytes made from readable UTF-8 text by the C library's iconv,
// which knows nothing of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iconv.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

#include "soinsu/streams.hpp"

namespace soinsu::test {

// The rows of a factor table after the sentinel: (prime, exponent).
using rows = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A scratch file, removed when it goes out of scope.
class scratch_file {
public:
	scratch_file() : file_(std::tmpfile())
	{
		if (file_ == nullptr) {
			throw std::runtime_error("no scratch file");
		}
	}
	explicit scratch_file(std::string_view bytes) : scratch_file()
	{
		std::fwrite(bytes.data(), 1, bytes.size(), file_);
		std::rewind(file_);
	}
	scratch_file(const scratch_file&) = delete;
	scratch_file& operator=(const scratch_file&) = delete;
	~scratch_file()
	{
		std::fclose(file_);
	}

	int fd() const
	{
		return fileno(file_);
	}

	// Returns everything written to the file.
	std::string contents() const
	{
		std::rewind(file_);
		std::string text;
		char chunk[4096];
		for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) {
			text.append(chunk, got);
		}
		return text;
	}

private:
	std::FILE* file_;
};

// Runs action on an output stream and returns what it wrote.
template <class Action> std::string written_by(Action&& action)
{
	const scratch_file file;
	output_stream out(file.fd());
	action(out);
	EXPECT_TRUE(flush(out));
	return file.contents();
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
