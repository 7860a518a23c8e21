// The messages converted for terminals that do not read Shift_JIS, and
// which character sets are taken for Shift_JIS.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "gtest/gtest.h"

#include "message_texts.hpp"
#include "soinsu/terminal_locale.hpp"
#include "soinsu/terminal_text.hpp"
#include "support.hpp"

namespace soinsu {
namespace {

// Feeds charset and locale names to the terminal functions and checks what comes back. Converted
// messages are compared with a separate conversion by test::convert, while name recognition and
// locale parsing are checked against tables of expected results. The last fixture works on the
// process environment, which all tests in the process share, so it saves the variables before its
// test and restores them afterwards.
class ConvertMessages : public testing::TestWithParam<const char*> {};

TEST_P(ConvertMessages, GivesTheSameTextsInTheTerminalsCharacterSet)
{
	const char* charset = GetParam();
	converted_messages converted;
	// An assertion, not an expectation: after a failed conversion there would be no messages worth
	// comparing.
	ASSERT_TRUE(convert_messages(charset, converted));
	const message_set set = messages_of(converted);
	// The order must match test::message_texts, since the loop pairs the two arrays by index.
	const char* const got[] = {set.title_line, set.instruction_line, set.progress_line, set.seconds_suffix};
	for (std::size_t i = 0; i < std::size(test::message_texts); ++i) {
		EXPECT_EQ(got[i], test::convert(test::message_texts[i], "UTF-8", charset)) << "message " << i;
	}
}

INSTANTIATE_TEST_SUITE_P(Convertible, ConvertMessages, testing::Values("UTF-8", "EUC-JP"));

class RefuseConversion : public testing::TestWithParam<const char*> {};

TEST_P(RefuseConversion, WhenTheCharacterSetCannotHoldTheMessages)
{
	converted_messages converted;
	EXPECT_FALSE(convert_messages(GetParam(), converted));
}

// Covers two kinds of refusal: real character sets that lack the needed characters, and a name
// that iconv does not know.
INSTANTIATE_TEST_SUITE_P(Unusable, RefuseConversion,
                         testing::Values("ANSI_X3.4-1968", "ISO-8859-1", "KOI8-R", "NO-SUCH-CHARSET"));

struct CharsetCase {
	const char* name;
	bool shift_jis;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CharsetCase; failures then show the name instead of raw bytes.
void PrintTo(const CharsetCase& c, std::ostream* os)
{
	*os << c.name;
}

class IsShiftJis : public testing::TestWithParam<CharsetCase> {};

TEST_P(IsShiftJis, KnowsTheNamesOfShiftJis)
{
	EXPECT_EQ(is_shift_jis(GetParam().name), GetParam().shift_jis);
}

// Spellings vary in case and separator, and "SHIFT" shows that a mere beginning of the name is not
// enough.
const CharsetCase charset_cases[] = {
    {"SHIFT_JIS", true},       {"Shift-JIS", true},      {"sjis", true},   {"CP932", true},
    {"WINDOWS-31J", true},     {"SHIFT_JISX0213", true}, {"UTF-8", false}, {"EUC-JP", false},
    {"ANSI_X3.4-1968", false}, {"SHIFT", false},         {"", false},
};
INSTANTIATE_TEST_SUITE_P(Names, IsShiftJis, testing::ValuesIn(charset_cases));

struct LocaleNameCase {
	const char* name;
	const char* charset; // nullptr for none
};

void PrintTo(const LocaleNameCase& c, std::ostream* os)
{
	*os << c.name;
}

class CharsetOfLocaleName : public testing::TestWithParam<LocaleNameCase> {};

TEST_P(CharsetOfLocaleName, TakesThePartAfterTheDotUpToTheAt)
{
	char out[charset_name_size];
	const char* got = charset_of_locale_name(GetParam().name, out);
	if (GetParam().charset == nullptr) {
		EXPECT_EQ(got, nullptr);
	} else {
		ASSERT_NE(got, nullptr);
		EXPECT_STREQ(got, GetParam().charset);
	}
}

// "de_DE.UTF-8@euro" gives "UTF-8", but "ja_JP.@euro" has nothing between dot and at sign, so it
// counts as having no charset. An overlong name is refused, not cut short.
const LocaleNameCase locale_name_cases[] = {
    {"ja_JP.UTF-8", "UTF-8"},
    {"en_US.utf8", "utf8"},
    {"ja_JP.eucJP", "eucJP"},
    {"de_DE.UTF-8@euro", "UTF-8"},
    {"ja_JP.SJIS", "SJIS"},
    {"C", nullptr},
    {"POSIX", nullptr},
    {"ja_JP", nullptr},
    {"ja_JP.", nullptr},
    {"ja_JP.@euro", nullptr},
    {"", nullptr},
    {"x.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", nullptr}, // too long
};
INSTANTIATE_TEST_SUITE_P(Names, CharsetOfLocaleName, testing::ValuesIn(locale_name_cases));

// Sets or clears the locale variables for one test and puts them back.
class LocaleNameInForce : public testing::Test {
protected:
	void SetUp() override
	{
		for (std::size_t i = 0; i < std::size(variables); ++i) {
			const char* value = std::getenv(variables[i]);
			// Copies the text, because a later setenv may invalidate getenv's pointer, and keeps
			// unset (nullopt) distinct from set but empty.
			saved[i] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
		}
	}

	void TearDown() override
	{
		for (std::size_t i = 0; i < std::size(variables); ++i) {
			set(variables[i], saved[i] ? saved[i]->c_str() : nullptr);
		}
	}

	// A null value unsets the variable; an empty string leaves it set but empty.
	static void set(const char* variable, const char* value)
	{
		if (value != nullptr) {
			setenv(variable, value, 1);
		} else {
			unsetenv(variable);
		}
	}

	static constexpr const char* variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
	// Parallel to variables, index by index, so both need the same length.
	std::optional<std::string> saved[3];
};

// Each step builds on the last: emptying LC_ALL uncovers LC_CTYPE, unsetting that uncovers LANG,
// and emptying LANG leaves no name.
TEST_F(LocaleNameInForce, IsLcAllThenLcCtypeThenLangTheFirstNotEmpty)
{
	set("LC_ALL", "a.UTF-8");
	set("LC_CTYPE", "b.eucJP");
	set("LANG", "c.utf8");
	EXPECT_STREQ(locale_name_in_force(), "a.UTF-8");
	set("LC_ALL", "");
	EXPECT_STREQ(locale_name_in_force(), "b.eucJP");
	set("LC_CTYPE", nullptr);
	EXPECT_STREQ(locale_name_in_force(), "c.utf8");
	set("LANG", "");
	EXPECT_EQ(locale_name_in_force(), nullptr);
}

} // namespace
} // namespace soinsu
