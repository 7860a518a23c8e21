// How libedit lays out a typed line, on which the redraw after a resize
// depends: each character's width, and the rows a line fills before the
// cursor, in a UTF-8 locale.
#ifndef _WIN32

#include <clocale>
#include <cstddef>
#include <ostream>
#include <string>

#include "gtest/gtest.h"

#include "soinsu/line_width.hpp"
#include "support.hpp"

namespace soinsu {
namespace {

// Runs each test in C.UTF-8, which every Debian has, as the editor runs.
class InUtf8 : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
	}
	void TearDown() override
	{
		std::setlocale(LC_CTYPE, "C");
	}
};

struct width_case {
	const char* name;
	wchar_t character;
	std::size_t width;
};

void PrintTo(const width_case& c, std::ostream* os)
{
	*os << c.name;
}

class ShownWidth : public InUtf8, public testing::WithParamInterface<width_case> {};

TEST_P(ShownWidth, IsLibeditsOwn)
{
	EXPECT_EQ(shown_width(GetParam().character), GetParam().width);
}

const width_case width_cases[] = {
    {"Digit", L'7', 1},
    {"Hiragana", L'\u3042', 2},
    {"FullWidthDigit", L'\uFF10', 2},
    {"CombiningAccent", L'\u0301', 0},
    {"ControlAsCaret", L'\x01', 2},
    {"Delete", L'\x7F', 2},
    {"Tab", L'\t', 1},
    {"C1Control", L'\x85', 2},
    {"UndecodedByte", static_cast<wchar_t>(0xDCFF), 7},
    {"Unassigned", static_cast<wchar_t>(0x0378), 7},
    {"UnassignedPastTheBmp", static_cast<wchar_t>(0x10FFFE), 8},
};

INSTANTIATE_TEST_SUITE_P(Characters, ShownWidth, testing::ValuesIn(width_cases), test::by_name{});

struct rows_case {
	const char* name;
	const wchar_t* line; // the cursor at its end
	std::size_t columns;
	std::size_t rows;
};

void PrintTo(const rows_case& c, std::ostream* os)
{
	*os << c.name;
}

class RowsToCursor : public InUtf8, public testing::WithParamInterface<rows_case> {};

TEST_P(RowsToCursor, FollowLibeditsLayout)
{
	const std::wstring line = GetParam().line;
	EXPECT_EQ(rows_to_cursor(line.data(), line.data() + line.size(), GetParam().columns), GetParam().rows);
}

const rows_case rows_cases[] = {
    {"Empty", L"", 10, 0},
    {"WithinARow", L"123456789", 10, 0},
    {"AFullRowMovesOn", L"1234567890", 10, 1},
    {"TwoRowsAndMore", L"1234567890123456789012", 10, 2},
    {"WideCharacterTooWideForTheRowsEnd", L"123456789\u3042", 10, 1},
    {"WideCharactersFillingRows", L"\u3042\u3042\u3042\u3042\u3042", 10, 1},
    {"ATabToTheNextStop", L"1\t", 10, 0},
    {"TabsPastTheRow", L"1\t\t", 10, 1},
    {"ACaretControlCutAtTheRow", L"123456789\x01", 10, 1},
    {"AnUndecodedByteSpreadOverRows", L"1234\xDCFF", 10, 1},
    {"ANarrowWindow", L"12345", 1, 5},
    // One column left for a wide character: it goes to the next row whole,
    // and the rows after it follow from there.
    {"AWideCharacterWithOneColumnLeft",
     L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     L"\uFF13bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
     60, 2},
    // An escape at a row's end is split there, a character at a time.
    {"AnEscapeSplitAtTheRowsEnd",
     L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     L"\u0378bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
     60, 1},
};

INSTANTIATE_TEST_SUITE_P(Lines, RowsToCursor, testing::ValuesIn(rows_cases), test::by_name{});

} // namespace
} // namespace soinsu

#endif
