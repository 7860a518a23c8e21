// How libedit lays out a typed line: the widths of its characters and the
// rows they fill (include/soinsu/line_width.hpp names libedit's rules).
#include "soinsu/line_width.hpp"

#ifndef _WIN32

#include <cstdint>
#include <cwchar>
#include <cwctype>

namespace soinsu {

namespace {

// Returns whether c is below U+0100, where libedit takes every control
// for an ASCII one (wchar_t is signed on some hosts, unsigned on others).
bool is_latin1(wchar_t c)
{
	return static_cast<std::uint32_t>(c) < 0x100;
}

// Returns whether libedit draws c as itself, not as ^X or \U+XXXX.
bool drawn_as_itself(wchar_t c)
{
	return !(is_latin1(c) && std::iswcntrl(static_cast<wint_t>(c)) != 0) && wcwidth(c) >= 0 &&
	       std::iswprint(static_cast<wint_t>(c)) != 0;
}

} // namespace

std::size_t shown_width(wchar_t c)
{
	if (c == L'\t') {
		return 1; // at the least: rows_to_cursor takes it on to the next tab stop
	}
	if (drawn_as_itself(c)) {
		return static_cast<std::size_t>(wcwidth(c));
	}
	if (is_latin1(c)) {
		return 2; // ^X
	}
	return c > 0xFFFF ? 8 : 7; // \U+XXXXX, \U+XXXX
}

std::size_t rows_to_cursor(const wchar_t* line, const wchar_t* cursor, std::size_t columns)
{
	std::size_t row = 0;
	std::size_t column = 0;
	// Puts one character of width columns wide: one too wide for what is
	// left of the row goes to the next row, and a full row moves on.
	const auto put = [&](std::size_t width) {
		if (column + width > columns) {
			++row;
			column = 0;
		}
		column += width;
		if (column >= columns) {
			++row;
			column = 0;
		}
	};
	for (const wchar_t* c = line; c < cursor; ++c) {
		if (*c == L'\t') {
			do {
				put(1);
			} while (column % 8 != 0);
		} else if (drawn_as_itself(*c)) {
			put(shown_width(*c));
		} else {
			for (std::size_t drawn = shown_width(*c); drawn > 0; --drawn) {
				put(1); // ^X and \U+XXXX are drawn a character at a time
			}
		}
	}
	return row;
}

} // namespace soinsu

#endif
