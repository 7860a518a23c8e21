// The program's messages as readable UTF-8 text, the one copy that the
// C++ tests compare the program's bytes with.
#pragma once

namespace soinsu::test {

inline constexpr const char title_text[] = "素因数分解 ver 0.40 programmed By Quillmar 1997.08.29\n";
inline constexpr const char instruction_text[] = "終了するためには、０を入力しリターンキーを押してください\n";
inline constexpr const char progress_text[] = "計算中...\n";
inline constexpr const char seconds_suffix_text[] = " 秒かかりました\n";

// In the order of the fields of message_set.
inline constexpr const char* message_texts[] = {title_text, instruction_text, progress_text,
                                                seconds_suffix_text};

} // namespace soinsu::test
