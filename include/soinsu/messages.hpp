// The program's messages.
//
// The texts are Shift_JIS (code page 932), the bytes the program has always
// written. Every non-ASCII character is spelled out as its two bytes, with
// the text itself in the comment above. The product line and all numbers
// are plain ASCII and are not kept here. What writes them is in
// message_output.hpp.
#pragma once

namespace soinsu {

namespace shift_jis {

// "素因数分解 ver 0.40 programmed By Quillmar 1997.08.29\n", 54 bytes
inline constexpr char title_line[] = "\x91\x66\x88\xF6\x90\x94\x95\xAA\x89\xF0"
                                     " ver 0.40 programmed By Quillmar 1997.08.29\n";

// "終了するためには、０を入力しリターンキーを押してください\n", 57 bytes
inline constexpr char instruction_line[] =
    "\x8F\x49\x97\xB9\x82\xB7\x82\xE9\x82\xBD\x82\xDF\x82\xC9\x82\xCD" // 終了するためには
    "\x81\x41\x82\x4F\x82\xF0\x93\xFC\x97\xCD\x82\xB5"                 // 、０を入力し
    "\x83\x8A\x83\x5E\x81\x5B\x83\x93\x83\x4C\x81\x5B"                 // リターンキー
    "\x82\xF0\x89\x9F\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2" // を押してください
    "\n";

// "計算中...\n", 10 bytes
inline constexpr char progress_line[] = "\x8C\x76\x8E\x5A\x92\x86"
                                        "...\n";

// " 秒かかりました\n", 16 bytes: the seconds line after its digits, as
// "%ld 秒かかりました\n" has it
inline constexpr char seconds_suffix[] = " "
                                         "\x95\x62\x82\xA9\x82\xA9\x82\xE8\x82\xDC\x82\xB5\x82\xBD"
                                         "\n";

} // namespace shift_jis

// One full set of the message texts, in one character set.
struct message_set {
	const char* title_line;
	const char* instruction_line;
	const char* progress_line;
	const char* seconds_suffix; // written after the seconds' digits
};

inline constexpr message_set shift_jis_messages{
    shift_jis::title_line,
    shift_jis::instruction_line,
    shift_jis::progress_line,
    shift_jis::seconds_suffix,
};

} // namespace soinsu
