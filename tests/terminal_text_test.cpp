// The messages converted for terminals that do not read Shift_JIS, and
// which character sets are taken for Shift_JIS.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "gtest/gtest.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "message_texts.hpp"
#include "soinsu/terminal_locale.hpp"
#include "soinsu/terminal_text.hpp"
#include "support.hpp"

namespace soinsu {
namespace {

class ConvertMessages : public testing::TestWithParam<const char*> {};

TEST_P(ConvertMessages, GivesTheSameTextsInTheTerminalsCharacterSet)
{
	const char* charset = GetParam();
	converted_messages converted;
	// Stops the test on failure, since the texts of a failed conversion are not worth comparing.
	ASSERT_TRUE(convert_messages(charset, converted));
	const message_set set = messages_of(converted);
	// Must keep the order of message_texts, because the loop pairs the two arrays by index alone.
	const char* const got[] = {set.title_line, set.instruction_line, set.progress_line, set.seconds_suffix};
	for (std::size_t i = 0; i < std::size(test::message_texts); ++i) {
		// The right side is a std::string, so this compares contents, not addresses. The expected
		// text is converted straight from the readable UTF-8 copy, apart from the program's own
		// conversion.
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

// The first three are real character sets without kana or kanji, and the last is a name iconv does
// not know. Both kinds of failure must come back as false.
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

// Letter case and the choice of "-" or "_" must not matter, and a longer name such as
// SHIFT_JISX0213 counts too. The bare beginning "SHIFT" does not.
const CharsetCase charset_cases[] = {
    {"SHIFT_JIS", true},       {"Shift-JIS", true},      {"sjis", true},   {"CP932", true},
    {"WINDOWS-31J", true},     {"SHIFT_JISX0213", true}, {"UTF-8", false}, {"EUC-JP", false},
    {"ANSI_X3.4-1968", false}, {"SHIFT", false},         {"", false},
};
// The cases go by number because GoogleTest allows only letters, digits and underscores in a
// test's name, which rules out "Shift-JIS" and the empty name.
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
	// The caller supplies the buffer, and it stays in scope until the result has been compared.
	char out[charset_name_size];
	const char* got = charset_of_locale_name(GetParam().name, out);
	if (GetParam().charset == nullptr) {
		EXPECT_EQ(got, nullptr);
	} else {
		ASSERT_NE(got, nullptr);
		EXPECT_STREQ(got, GetParam().charset);
	}
}

// The charset keeps its spelling: "en_US.utf8" gives "utf8", not "UTF-8". Nothing between the dot
// and the end or the "@" counts as no charset, so "ja_JP." and "ja_JP.@euro" give nullptr rather
// than an empty string.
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
			// Copies the value, since a later setenv may invalidate the pointer from getenv. An
			// unset variable is kept apart from an empty one, so that TearDown can restore either
			// exactly.
			saved[i] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
		}
	}

	void TearDown() override
	{
		// GoogleTest calls TearDown even after a failed ASSERT in the test body, so one failing
		// case does not leak its locale into the next.
		for (std::size_t i = 0; i < std::size(variables); ++i) {
			set(variables[i], saved[i] ? saved[i]->c_str() : nullptr);
		}
	}

	// Takes nullptr to mean unset, so a case table can tell an unset variable from an empty one.
	static void set(const char* variable, const char* value)
	{
		if (value != nullptr) {
			setenv(variable, value, 1);
		} else {
			unsetenv(variable);
		}
	}

	// saved runs parallel to this array, so a variable added here needs a larger saved as well.
	static constexpr const char* variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
	std::optional<std::string> saved[3];
};

// Each step takes away the strongest variable left, by emptying it or unsetting it, and the next
// in line must show through. When none is left the answer is nullptr, not an empty string.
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

#ifndef _WIN32

// The locale variables set (nullptr for unset), and what the terminal is
// then written and edited in (nullptr for the Shift_JIS bytes, or for the
// terminal's own line input).
struct TerminalLocaleCase {
	const char* name;
	const char* lc_all;
	const char* lc_ctype;
	const char* lang;
	const char* charset;
	const char* editing;
};

void PrintTo(const TerminalLocaleCase& c, std::ostream* os)
{
	*os << c.name;
}

// Inherits the saving and restoring of the variables, as each case overwrites all three.
class TerminalLocaleInForce : public LocaleNameInForce,
                              public testing::WithParamInterface<TerminalLocaleCase> {};

// xx_XX is a locale that no machine installs, whose name alone must say.
TEST_P(TerminalLocaleInForce, FollowsTheLocaleOnATerminal)
{
	const TerminalLocaleCase& c = GetParam();
	set("LC_ALL", c.lc_all);
	set("LC_CTYPE", c.lc_ctype);
	set("LANG", c.lang);
	// Opens a pseudo-terminal, so the test needs no real one. O_NOCTTY keeps it from becoming the
	// test's controlling terminal. The other side can be opened only after grantpt and unlockpt.
	const int master = posix_openpt(O_RDWR | O_NOCTTY);
	ASSERT_GE(master, 0);
	ASSERT_EQ(grantpt(master), 0);
	ASSERT_EQ(unlockpt(master), 0);
	const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
	ASSERT_GE(terminal, 0);
	// Both sides are still open here, because the choice depends on the descriptor being a
	// terminal.
	const terminal_locale chosen = terminal_locale_in_force(terminal);
	close(terminal);
	close(master);
	// Turns nullptr into visible text, as std::string cannot be built from it, and makes the
	// comparison one of contents.
	const auto shown = [](const char* text) { return text != nullptr ? std::string(text) : "(none)"; };
	EXPECT_EQ(shown(chosen.charset), shown(c.charset));
	EXPECT_EQ(shown(chosen.editing), shown(c.editing));
}

// The same "C" means different things by variable: from LANG it still gives UTF-8 with editing in
// C.UTF-8, but from LC_ALL it gives plain ASCII and no editing, even with LANG set to C.UTF-8. For
// a locale that is not installed, the charset comes from its name: "xx_XX.utf8@euro" gives "utf8".
// Only the UTF-8 ones among these are then edited, in C.UTF-8.
const TerminalLocaleCase terminal_locale_cases[] = {
    {"NoLocale", nullptr, nullptr, nullptr, "UTF-8", "C.UTF-8"},
    {"LangC", nullptr, nullptr, "C", "UTF-8", "C.UTF-8"},
    {"LcCtypePosix", nullptr, "POSIX", nullptr, "UTF-8", "C.UTF-8"},
    {"EmptyLcAllIsUnset", "", nullptr, "C", "UTF-8", "C.UTF-8"},
    {"LcAllCKeepsThePipesBytes", "C", nullptr, "C.UTF-8", "ANSI_X3.4-1968", nullptr},
    {"InstalledUtf8", nullptr, nullptr, "C.UTF-8", "UTF-8", ""},
    {"LcAllBeforeLang", "C.UTF-8", nullptr, "C", "UTF-8", ""},
    {"MissingUtf8EditsInCUtf8", nullptr, nullptr, "xx_XX.UTF-8", "UTF-8", "C.UTF-8"},
    {"MissingUtf8SpelledOtherwise", nullptr, "xx_XX.utf8@euro", nullptr, "utf8", "C.UTF-8"},
    {"MissingLatin1IsNotEdited", nullptr, nullptr, "xx_XX.ISO-8859-1", "ISO-8859-1", nullptr},
    {"MissingShiftJisIsWrittenAsItIs", nullptr, nullptr, "xx_XX.SJIS", nullptr, nullptr},
    {"MissingWithoutCharset", nullptr, nullptr, "xx_XX", nullptr, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Variables, TerminalLocaleInForce, testing::ValuesIn(terminal_locale_cases),
                         test::by_name{});

TEST_F(LocaleNameInForce, NoTerminalGetsTheShiftJisBytes)
{
	set("LANG", "C.UTF-8");
	int ends[2];
	ASSERT_EQ(pipe(ends), 0);
	// The pipe's writing end stands for redirected output: although LANG names a UTF-8 locale, a
	// descriptor that is no terminal must get neither a charset nor editing.
	const terminal_locale chosen = terminal_locale_in_force(ends[1]);
	close(ends[0]);
	close(ends[1]);
	EXPECT_EQ(chosen.charset, nullptr);
	EXPECT_EQ(chosen.editing, nullptr);
}

#endif

} // namespace
} // namespace soinsu
