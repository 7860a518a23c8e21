// The answers to a command line: the numbers on it factored, one product
// line each, --help, --version, and the errors. A reader whose language is
// Japanese gets the help and the errors in Japanese, written in the
// character set their terminal or their locale reads (UTF-16 on a Windows
// console); everyone else, and anyone whose character set cannot hold
// Japanese, gets plain ASCII English.
#include "command_line.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "soinsu/report.hpp"
#include "soinsu/streams.hpp"
#include "soinsu/terminal_locale.hpp"
#include "soinsu/terminal_text.hpp"
#include "soinsu_version.hpp"
#include "windows_console.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace soinsu {

namespace {

// Plain ASCII within 80 columns, for any terminal.
constexpr std::string_view english_help =
    "Usage: soinsu [NUMBER]...\n"
    "       soinsu --help | --version\n"
    "\n"
    "Breaks whole numbers into prime factors by trial division.\n"
    "\n"
    "With no NUMBER, soinsu asks for one: type a number from 1 to 2147483647 and\n"
    "press Return, and it answers with the seconds the work took and the number\n"
    "as a product of prime powers (360 =2^3*3^2*5), then asks again. Enter 0, or\n"
    "any line that does not start with a number, to quit; the end of the input\n"
    "quits too.\n"
    "\n"
    "With NUMBERs, it writes the product line of each, in order, and exits:\n"
    "  $ soinsu 360 1001\n"
    "  360 =2^3*3^2*5\n"
    "  1001 =7*11*13\n"
    "A NUMBER is written in the digits 0 to 9 alone, with no sign or space, and\n"
    "runs from 1 to 2147483647. Any other is named on standard error, the others\n"
    "are still answered, and the exit status is 1.\n"
    "\n"
#ifdef _WIN32
    "The messages are Japanese. A console shows them as Japanese whatever its\n"
    "code page; pipes and files get Shift_JIS (code page 932) bytes, which an\n"
    "editor opened as Shift_JIS or code page 932 makes readable.\n"
#else
    "The session's messages are Japanese. A terminal gets them in its own\n"
    "character set; pipes and files get Shift_JIS (code page 932) bytes, which\n"
    "  printf '360\\n0\\n' | soinsu | iconv -f CP932 -t UTF-8\n"
    "makes readable (iconv writes once its input has ended). This help, the\n"
    "version and the errors are written in the terminal's or locale's encoding.\n"
#endif
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end the options: what follows is NUMBERs\n"
    "\n"
#ifdef _WIN32
    "More in README.txt, beside soinsu.exe.\n";
#else
    "More in the manual: man soinsu\n";
#endif

// The same in Japanese, as UTF-8, within 80 columns of a terminal that
// shows each Japanese character two columns wide.
constexpr std::string_view japanese_help =
    "使い方: soinsu [数]...\n"
    "        soinsu --help | --version\n"
    "\n"
    "整数を試し割りで素因数分解します。\n"
    "\n"
    "数を指定しないときは、数を尋ねます。1 から 2147483647 までの数を入力して\n"
    "リターンキーを押すと、計算にかかった秒数と、素数のべき乗の積で表した数\n"
    "（360 =2^3*3^2*5）を表示し、次の数を待ちます。0 か、数で始まらない行を\n"
    "入力すると終了します。全角数字（０、３６０ など）で始まる行も数ではない\n"
    "ため、同じく終了します。入力が終わったときも終了します。\n"
    "\n"
    "数を指定すると、それぞれの積の行を順に書き出して終了します。\n"
    "  $ soinsu 360 1001\n"
    "  360 =2^3*3^2*5\n"
    "  1001 =7*11*13\n"
    "数は半角の 0 から 9 だけで、符号や空白を付けずに書きます。範囲は 1 から\n"
    "2147483647 までです。それ以外の引数は標準エラー出力で知らせ、ほかの数には\n"
    "答えたうえで、終了ステータス 1 で終了します。\n"
    "\n"
#ifdef _WIN32
    "メッセージは日本語です。コンソールにはコードページによらず日本語で表示\n"
    "します。パイプやファイルには Shift_JIS（コードページ 932）で書き出すので、\n"
    "Shift_JIS として開けるエディターで読めます。\n"
#else
    "セッションのメッセージは日本語です。端末にはその端末の文字コードで表示し、\n"
    "パイプやファイルには Shift_JIS（コードページ 932）で書き出します。UTF-8\n"
    "の端末では次のようにすると読めます（iconv は入力が終わってから書き出し\n"
    "ます）。\n"
    "  printf '360\\n0\\n' | soinsu | iconv -f CP932 -t UTF-8\n"
    "この説明、バージョン、エラーは、端末またはロケールの文字コードで書き出し\n"
    "ます。\n"
#endif
    "\n"
    "  --help     この説明を表示して終了します\n"
    "  --version  バージョンを表示して終了します\n"
    "  --         オプションの終わりを示します（後に続くものはすべて数です）\n"
    "\n"
#ifdef _WIN32
    "詳しくは soinsu.exe と同じフォルダーの README.ja.txt をご覧ください。\n";
#else
    "詳しくはマニュアルをご覧ください: man soinsu\n";
#endif

// What an error of the command line says, in either language: the
// argument goes between the two halves of the line that names it.
struct usage_error {
	const char* before_option;
	const char* after_option;
	const char* before_argument;
	const char* after_argument;
	const char* before_lone_option; // --help or --version beside another argument
	const char* after_lone_option;
	const char* try_help;
	const char* before_number;
	const char* after_number;
};

constexpr usage_error english_error{"soinsu: unrecognized option '",
                                    "'\n",
                                    "soinsu: unexpected argument '",
                                    "'\n",
                                    "soinsu: option '",
                                    "' must be given alone\n",
                                    "Try 'soinsu --help' for more information.\n",
                                    "soinsu: '",
                                    "' is not a whole number from 1 to 2147483647\n"};
constexpr usage_error japanese_error{"soinsu: '",
                                     "' は認識できないオプションです\n",
                                     "soinsu: '",
                                     "' は余分な引数です\n",
                                     "soinsu: オプション '",
                                     "' は単独で指定してください\n",
                                     "詳しくは 'soinsu --help' を実行してください。\n",
                                     "soinsu: '",
                                     "' は 1 から 2147483647 までの整数ではありません\n"};

#ifdef _WIN32

// Returns text, UTF-8, as UTF-16.
std::wstring widened(std::string_view text)
{
	std::wstring wide(text.size() + 1, L'\0');
	const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
	                                       wide.data(), static_cast<int>(wide.size()));
	wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
	return wide;
}

// Returns text, UTF-8, in the ANSI code page, which a redirected stream's
// reader reads back; empty when that code page lacks a character of it.
std::string in_ansi_code_page(std::string_view text)
{
	const UINT code_page = GetACP();
	if (code_page == CP_UTF8) {
		return std::string(text);
	}
	const std::wstring wide = widened(text);
	BOOL defaulted = FALSE;
	const int length = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(),
	                                       static_cast<int>(wide.size()), nullptr, 0, nullptr, &defaulted);
	std::string converted;
	if (length <= 0 || defaulted) {
		return converted;
	}
	converted.resize(static_cast<std::size_t>(length));
	WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
	                    converted.data(), length, nullptr, nullptr);
	return converted;
}

#else

// Returns whether name, a locale or language name, is Japanese: "ja",
// alone or before a territory, a character set or a modifier.
bool names_japanese(const char* name)
{
	return std::strncmp(name, "ja", 2) == 0 && std::strchr("_.@:", name[2]) != nullptr;
}

#endif

// Returns text, Japanese as UTF-8, in the character set fd's reader reads,
// or an empty string when that set cannot hold it. On Windows the text
// stays UTF-8, for write_text converts it.
std::string japanese_for(int fd, std::string_view text)
{
	std::string converted;
#ifdef _WIN32
	// Redirected, the text is in the ANSI code page, as the C runtime
	// reads it back; one that lacks a character falls back to English.
	if (windows_console_of(fd) != nullptr || !in_ansi_code_page(text).empty()) {
		converted = text;
	}
	return converted;
#else
	// A terminal reads what the messages are written in; a pipe or a file,
	// the locale's character set, as gettext programs write.
	const char* charset = terminal_locale_in_force(fd).charset;
	if (charset == nullptr) {
		charset = locale_charset();
	}
	if (charset != nullptr) {
		convert_from_utf8(charset, text, converted);
	}
	return converted;
#endif
}

// Writes text to fd (UTF-8 on Windows, where a console gets it as UTF-16
// and a redirected stream in the ANSI code page, or as UTF-8 when that
// lacks a character of an argument named); returns false when a write
// failed, with its error in error.
bool write_text(int fd, std::string_view text, int& error)
{
	output_stream out(fd);
#ifdef _WIN32
	if (windows_console_of(fd) != nullptr) {
		write_to_windows_console(out, widened(text));
		error = out.error;
		return error == 0;
	}
	const std::string in_code_page = in_ansi_code_page(text);
	if (!in_code_page.empty()) {
		text = in_code_page;
	}
#endif
	put(out, text);
	const bool sent = flush(out);
	error = out.error;
	return sent;
}

// Writes english, or japanese (UTF-8) where the reader reads Japanese and
// fd can carry it; returns false when a write failed, its error in error.
bool write_for_reader(int fd, std::string_view english, std::string_view japanese, int& error)
{
	if (japanese_reader()) {
		if (const std::string text = japanese_for(fd, japanese); !text.empty()) {
			return write_text(fd, text, error);
		}
	}
	return write_text(fd, english, error);
}

// Returns whether argument, before "--", is an option: a "-" with more
// after it, unless that is a digit, which makes it a negative number.
bool is_option(const char* argument)
{
	return argument[0] == '-' && argument[1] != '\0' && !(argument[1] >= '0' && argument[1] <= '9');
}

bool is_help_or_version(std::string_view argument)
{
	return argument == "--help" || argument == "--version";
}

// Builds what a usage error says of the argument wrong: an option known
// but not allowed where it stands, one not known, or an argument beside
// --help or --version.
std::string error_text(const usage_error& says, const char* wrong)
{
	if (is_help_or_version(wrong)) {
		return std::string(says.before_lone_option) + wrong + says.after_lone_option + says.try_help;
	}
	const bool option = is_option(wrong);
	return std::string(option ? says.before_option : says.before_argument) + wrong +
	       (option ? says.after_option : says.after_argument) + says.try_help;
}

// Builds what the error of an argument that is no number says of it.
std::string number_error_text(const usage_error& says, const char* wrong)
{
	return std::string(says.before_number) + wrong + says.after_number;
}

// What --version writes after its first line, "soinsu VERSION", in the
// form of the GNU coding standards.
constexpr std::string_view version_text =
    "\n"
    "Copyright (c) 2026 the soinsu authors.\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Reads the NUMBER argument text into value; returns false unless it is
// nothing but ASCII digits, of a value from 1 to 2147483647.
bool number_argument(const char* text, std::int32_t& value)
{
	std::int64_t magnitude = 0;
	const char* p = text;
	for (; *p >= '0' && *p <= '9'; ++p) {
		magnitude = std::min<std::int64_t>(magnitude * 10 + (*p - '0'), std::int64_t{INT32_MAX} + 1);
	}
	if (p == text || *p != '\0' || magnitude < 1 || magnitude > INT32_MAX) {
		return false;
	}
	value = static_cast<std::int32_t>(magnitude);
	return true;
}

// Writes the product line of every NUMBER argument in order, naming each
// one that is not a number on standard error; returns the exit status.
int answer_numbers(const std::vector<const char*>& numbers, factor_step step)
{
	output_stream out(standard_output);
	int status = EXIT_SUCCESS;
	for (const char* text : numbers) {
		std::int32_t value = 0;
		if (!number_argument(text, value)) {
			int error = 0;
			write_for_reader(standard_error, number_error_text(english_error, text),
			                 number_error_text(japanese_error, text), error);
			status = EXIT_FAILURE;
			continue;
		}
		factor_table table;
		clear_factor_table(table);
		step(value, table);
		char line[product_line_size + 1];
		const std::size_t length = format_product(value, table, std::span(line).first<product_line_size>());
		line[length] = '\n';
		put(out, std::string_view(line, length + 1));
		if (out.error != 0) {
			return report_failure("write error", out.error);
		}
	}
	return status;
}

} // namespace

bool japanese_reader()
{
#ifdef _WIN32
	return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
#else
	// gettext's order: LANGUAGE, then the locale of the messages. node is
	// told these (web/node_main.js).
	static constexpr const char* message_variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
	for (const char* variable : message_variables) {
		const char* value = std::getenv(variable);
		if (value != nullptr && *value != '\0') {
			return names_japanese(value);
		}
	}
	return false;
#endif
}

int answer_arguments(int argc, char** argv, factor_step step)
{
	const std::span<char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
	int error = 0;
	if (arguments.size() == 1 && is_help_or_version(arguments[0])) {
		const bool sent =
		    arguments[0] == std::string_view("--help")
		        ? write_for_reader(standard_output, english_help, japanese_help, error)
		        : write_text(standard_output, "soinsu " + std::string(version) + std::string(version_text),
		                     error);
		return sent ? EXIT_SUCCESS : report_failure("write error", error);
	}
	// Every option is looked at before anything is answered: a usage
	// error answers nothing.
	std::vector<const char*> numbers;
	bool options_ended = false;
	for (const char* argument : arguments) {
		const char* wrong = nullptr;
		if (!options_ended && argument == std::string_view("--")) {
			options_ended = true;
			continue;
		}
		if (!options_ended && is_help_or_version(argument)) {
			// Either one stands alone: the first argument beside it is
			// the one not expected.
			wrong = arguments[argument == arguments[0] ? 1 : 0];
		} else if (!options_ended && is_option(argument)) {
			wrong = argument;
		}
		if (wrong != nullptr) {
			write_for_reader(standard_error, error_text(english_error, wrong),
			                 error_text(japanese_error, wrong), error);
			return 2;
		}
		numbers.push_back(argument);
	}
	return numbers.empty() ? session_asked : answer_numbers(numbers, step);
}

} // namespace soinsu
