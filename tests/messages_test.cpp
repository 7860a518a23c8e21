// The message texts: each one is the Japanese text it stands for, read
// back as code page 932.
#include <ostream>
#include <string>

#include "gtest/gtest.h"

#include "message_texts.hpp"
#include "soinsu/messages.hpp"
#include "support.hpp"

namespace soinsu {
namespace {

struct MessageCase {
	const char* name;
	const char* bytes;
	const char* utf8;
};

void PrintTo(const MessageCase& c, std::ostream* os)
{
	*os << c.name;
}

class Message : public testing::TestWithParam<MessageCase> {};

TEST_P(Message, ReadsAsItsTextInCodePage932)
{
	EXPECT_EQ(test::convert(GetParam().bytes, "CP932", "UTF-8"), GetParam().utf8);
}

const MessageCase message_cases[] = {
    {"Title", shift_jis::title_line, test::title_text},
    {"Instruction", shift_jis::instruction_line, test::instruction_text},
    {"Progress", shift_jis::progress_line, test::progress_text},
    {"SecondsSuffix", shift_jis::seconds_suffix, test::seconds_suffix_text},
};

INSTANTIATE_TEST_SUITE_P(ShiftJis, Message, testing::ValuesIn(message_cases), test::by_name{});

} // namespace
} // namespace soinsu
