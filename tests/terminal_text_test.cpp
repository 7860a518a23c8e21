// The messages converted for terminals that do not read Shift_JIS, and
// which character sets are taken for Shift_JIS.
#include <cstdio>
#include <ostream>
#include <string>

#include "gtest/gtest.h"

#include "soinsu/terminal_text.hpp"
#include "support.hpp"

namespace soinsu {
namespace {

const char* const utf8_texts[] = {
    "素因数分解 ver 0.40 programmed By Quillmar 1997.08.29\n",
    "終了するためには、０を入力しリターンキーを押してください\n",
    "計算中...\n",
    "%ld 秒かかりました\n",
};

class ConvertMessages : public testing::TestWithParam<const char*> {};

TEST_P(ConvertMessages, GivesTheSameTextsInTheTerminalsCharacterSet)
{
	const char* charset = GetParam();
	converted_messages converted;
	ASSERT_TRUE(convert_messages(charset, converted));
	const message_set set = messages_of(converted);
	const char* const got[] = {set.title_line, set.instruction_line, set.progress_line, set.seconds_format};
	for (std::size_t i = 0; i < std::size(utf8_texts); ++i) {
		EXPECT_EQ(got[i], test::convert(utf8_texts[i], "UTF-8", charset)) << "message " << i;
	}
}

INSTANTIATE_TEST_SUITE_P(Convertible, ConvertMessages, testing::Values("UTF-8", "EUC-JP"));

class RefuseConversion : public testing::TestWithParam<const char*> {};

TEST_P(RefuseConversion, WhenTheCharacterSetCannotHoldTheMessages)
{
	converted_messages converted;
	EXPECT_FALSE(convert_messages(GetParam(), converted));
}

INSTANTIATE_TEST_SUITE_P(Unusable, RefuseConversion,
                         testing::Values("ANSI_X3.4-1968", "ISO-8859-1", "KOI8-R", "NO-SUCH-CHARSET"));

struct CharsetCase {
	const char* name;
	bool shift_jis;
};

void PrintTo(const CharsetCase& c, std::ostream* os)
{
	*os << c.name;
}

class IsShiftJis : public testing::TestWithParam<CharsetCase> {};

TEST_P(IsShiftJis, KnowsTheNamesOfShiftJis)
{
	EXPECT_EQ(is_shift_jis(GetParam().name), GetParam().shift_jis);
}

const CharsetCase charset_cases[] = {
    {"SHIFT_JIS", true},       {"Shift-JIS", true},      {"sjis", true},   {"CP932", true},
    {"WINDOWS-31J", true},     {"SHIFT_JISX0213", true}, {"UTF-8", false}, {"EUC-JP", false},
    {"ANSI_X3.4-1968", false}, {"SHIFT", false},         {"", false},
};
INSTANTIATE_TEST_SUITE_P(Names, IsShiftJis, testing::ValuesIn(charset_cases));

} // namespace
} // namespace soinsu
