// The pieces of the query loop that stand alone: the decimal conversion,
// reading a line, and the wrapping clock difference.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "gtest/gtest.h"

#include "soinsu/console.hpp"
#include "soinsu/messages.hpp"
#include "support.hpp"

namespace soinsu {
namespace {

// Checks the decimal conversion, the line splitting and the clock difference against tables of
// cases: a struct holds a case, its PrintTo makes a failure readable, and a parameterized test
// runs once per row. The other tests drive output_stream and run_console over scratch files or a
// descriptor that refuses writes. Those on run_console pass recording_step as the factoring step,
// which notes its arguments in the shared vector stepped, so each clears that vector before its
// run.
struct DecimalCase {
	const char* text;
	std::int32_t value;
};

void PrintTo(const DecimalCase& c, std::ostream* os)
{
	*os << testing::PrintToString(std::string(c.text));
}

class DecimalValue : public testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalValue, ConvertsTheStartOfTheLine)
{
	EXPECT_EQ(decimal_value(GetParam().text), GetParam().value) << "for \"" << GetParam().text << '"';
}

// Without a digit right after at most one sign the value is 0, so "- 5" and "+-5" give 0, and
// "0x1A" stops at the x. The last two texts are split literals because a hex escape takes in every
// hex digit that follows it.
const DecimalCase zero_cases[] = {
    {"0", 0},
    {"+0", 0},
    {"-0", 0},
    {"000", 0},
    {"", 0},
    {"abc", 0},
    {"-", 0},
    {"+", 0},
    {"- 5", 0},
    {"+-5", 0},
    {"0x1A", 0},
    {"x12", 0},
    {"\x82\x4F", 0},         // full-width 0
    {"\x82\x50\x82\x51", 0}, // full-width 12
    {"\x85"
     "12",
     0}, // no byte above 7F is white space
    {"\xA0"
     "12",
     0},
};
INSTANTIATE_TEST_SUITE_P(NoNumber, DecimalValue, testing::ValuesIn(zero_cases));

const DecimalCase number_cases[] = {
    {"12", 12},    {"  12", 12}, {"\t12", 12}, {"\n\v\f\r 12", 12}, {"00012", 12}, {"12abc", 12},
    {"12 34", 12}, {"12.9", 12}, {"+7", 7},    {"-7", -7},          {"1", 1},      {"360\r", 360},
};
INSTANTIATE_TEST_SUITE_P(Numbers, DecimalValue, testing::ValuesIn(number_cases));

// Values out of range stop at the nearest limit instead of wrapping: 2147483648 gives INT32_MAX,
// while -2147483648 still fits exactly. Leading zeros must not count towards an overflow, and the
// 39-digit text is too long even for 64-bit arithmetic.
const DecimalCase limit_cases[] = {
    {"2147483647", INT32_MAX},
    {"2147483648", INT32_MAX},
    {"99999999999", INT32_MAX},
    {"00000000000000000000002147483647", INT32_MAX},
    {"184467440737095516161844674407370955161", INT32_MAX},
    {"-2147483647", -INT32_MAX},
    {"-2147483648", INT32_MIN},
    {"-2147483649", INT32_MIN},
    {"-99999999999", INT32_MIN},
};
INSTANTIATE_TEST_SUITE_P(Limits, DecimalValue, testing::ValuesIn(limit_cases));

// Returns the lines read_line yields from the bytes, until it says the end.
std::vector<std::string> lines_of(const std::string& bytes)
{
	const test::scratch_file file(bytes);
	input_stream in(file.fd(), nullptr);
	std::vector<std::string> lines;
	char line_buffer[line_buffer_size];
	while (read_line(in, line_buffer)) {
		// The string is built up to the first zero byte, so a line of 1, zero, 2 is compared as
		// "1".
		lines.emplace_back(line_buffer);
	}
	// A false return ends the loop whatever its cause; a zero error confirms that the input simply
	// ended.
	EXPECT_EQ(in.error, 0);
	return lines;
}

struct LineCase {
	const char* name;
	std::string bytes;
	std::vector<std::string> lines;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
	*os << c.name;
}

class ReadLine : public testing::TestWithParam<LineCase> {};

TEST_P(ReadLine, SplitsTheStreamIntoLines)
{
	EXPECT_EQ(lines_of(GetParam().bytes), GetParam().lines);
}

const std::string x254(254, 'x');
const std::string x253(253, 'x');

// Lines are cut to 254 bytes, and the carriage return of a line ending does not count towards
// them. In the refill case 4000 + 1 + 94 + 1 = 4096, which makes the carriage return the last byte
// of the first read. The case with a zero byte gives its length, since a string built from the
// bare literal would stop there.
const LineCase line_cases[] = {
    {"NoInput", "", {}},
    {"EmptyLine", "\n", {""}},
    {"TwoLines", "12\n360\n", {"12", "360"}},
    {"LastLineWithoutLineFeed", "12\n360", {"12", "360"}},
    {"CarriageReturnBeforeLineFeed", "12\r\n0\r\n", {"12", "0"}},
    {"CarriageReturnInside", "1\r2\n", {"1\r2"}},
    {"LoneCarriageReturn", "\r\n", {""}},
    {"LongestKeptLine", x254 + "\n7\n", {x254, "7"}},
    {"LongestKeptLineWithCarriageReturn", x254 + "\r\n7\n", {x254, "7"}},
    {"OneShortOfLongest", x253 + "\r\n", {x253}},
    {"LongLineKeepsItsStart", x254 + "yyyy\n7\n", {x254, "7"}},
    {"HugeLine", std::string(1 << 20, '9') + "\n7", {std::string(254, '9'), "7"}},
    // The carriage return ends one read of 4096 bytes, its line feed
    // begins the next.
    {"CarriageReturnAtARefill",
     std::string(4000, 'x') + "\n" + std::string(94, 'y') + "\r\n",
     {x254, std::string(94, 'y')}},
    {"ZeroByteInside",
     std::string("1\0"
                 "2\n34\n",
                 6),
     {"1", "34"}},
};
INSTANTIATE_TEST_SUITE_P(Streams, ReadLine, testing::ValuesIn(line_cases), test::by_name{});

struct ElapsedCase {
	std::int32_t start;
	std::int32_t end;
	std::int32_t elapsed;
};

void PrintTo(const ElapsedCase& c, std::ostream* os)
{
	*os << c.start << " to " << c.end;
}

class ElapsedBetween : public testing::TestWithParam<ElapsedCase> {};

TEST_P(ElapsedBetween, WrapsModulo2To32)
{
	EXPECT_EQ(elapsed_between(GetParam().start, GetParam().end), GetParam().elapsed);
}

// From INT32_MAX - 499 it is 499 steps to the maximum, one across the wrap and 500 more, 1000 in
// all. The full span, 2^32 - 1, reads as -1.
const ElapsedCase elapsed_cases[] = {
    {0, 0, 0},
    {100, 1100, 1000},
    {-5, 5, 10},
    {5, -5, -10},
    {INT32_MAX, INT32_MIN, 1},
    {INT32_MAX - 499, INT32_MIN + 500, 1000},
    {INT32_MIN, INT32_MAX, -1},
};
INSTANTIATE_TEST_SUITE_P(Clock, ElapsedBetween, testing::ValuesIn(elapsed_cases));

TEST(OutputStream, WritesATextLongerThanItsBufferWholeAndInOrder)
{
	// Pending bytes go first; the long text then goes straight out.
	std::string long_text(3 * stream_buffer_size + 5, 'x');
	long_text.back() = '\n';
	const std::string output = test::written_by([&](output_stream& out) {
		put(out, "12");
		put(out, long_text);
		put(out, "34");
	});
	EXPECT_EQ(output, "12" + long_text + "34");
}

// The query values the loop handed to its factoring step.
std::vector<std::int32_t> stepped;

std::int32_t recording_step(std::int32_t query_value, factor_table& table)
{
	// Recorded before factoring, so stepped keeps the order in which the loop asked.
	stepped.push_back(query_value);
	return factorize(query_value, table);
}

TEST(RunConsole, HandsEveryQueryValueToItsStep)
{
	stepped.clear();
	const test::scratch_file input("12\n-5\n2147483648\n7\n0\n360\n");
	const std::string output = test::written_by([&](output_stream& out) {
		input_stream in(input.fd(), &out);
		EXPECT_EQ(run_console(in, out, recording_step), 0);
	});
	// -5 reaches the step as 1 and 2147483648 as INT32_MAX; the 0 ends the loop, so 360 is never
	// handed on.
	EXPECT_EQ(stepped, (std::vector<std::int32_t>{12, 1, INT32_MAX, 7}));
	EXPECT_NE(output.find("\n7\n"), std::string::npos) << "the echo of 7 on a line of its own";
}

TEST(RunConsole, FactorsNothingOnceAWriteHasFailed)
{
	stepped.clear();
	const test::scratch_file input("12\n360\n");
	// Writing to a descriptor opened only for reading fails with EBADF, whatever the device.
	std::FILE* read_only = std::fopen("/dev/null", "r");
	ASSERT_NE(read_only, nullptr);
	output_stream out(fileno(read_only));
	input_stream in(input.fd(), &out);
	testing::internal::CaptureStderr();
	EXPECT_EQ(run_console(in, out, recording_step), 1);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "soinsu: write error: Bad file descriptor\n");
	std::fclose(read_only);
	EXPECT_EQ(stepped, std::vector<std::int32_t>{});
}

TEST(RunConsole, FactorsNothingWhenTheProgressLineFails)
{
	// A file size limit that the title and the instruction just fill: the
	// progress line is the first write refused.
	stepped.clear();
	const test::scratch_file input("12\n360\n");
	const test::scratch_file output;
	rlimit before{};
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
	// The default action of SIGXFSZ ends the process; with the signal ignored, the write fails
	// with EFBIG instead.
	const auto previous = std::signal(SIGXFSZ, SIG_IGN);
	rlimit limited = before;
	// Only the soft limit is lowered, so the process may raise it again afterwards.
	limited.rlim_cur = std::strlen(shift_jis::title_line) + std::strlen(shift_jis::instruction_line);
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
	output_stream out(output.fd());
	input_stream in(input.fd(), &out);
	testing::internal::CaptureStderr();
	const int status = run_console(in, out, recording_step);
	// The limit and the signal's action hold for the whole process, so both are put back before
	// the checks, which may report failures, and before later tests.
	setrlimit(RLIMIT_FSIZE, &before);
	std::signal(SIGXFSZ, previous);
	EXPECT_EQ(status, 1);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "soinsu: write error: File too large\n");
	EXPECT_EQ(stepped, std::vector<std::int32_t>{});
}

} // namespace
} // namespace soinsu
