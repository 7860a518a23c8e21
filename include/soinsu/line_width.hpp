// How libedit lays out a typed line on the screen, which the line reader
// needs to find the line's start again after a window is resized: libedit
// then takes itself to be at the line's start, wherever the terminal has
// moved it. The rules are libedit's own: a character's width in
// ct_visual_width and ct_chr_class (chartype.c), and the rows in re_addc
// and re_putc (refresh.c), which expand a tab to the row's next multiple
// of 8 columns and move a character too wide for what is left of a row
// to the next one.
#pragma once

#include <cstddef>

namespace soinsu {

// Returns the columns character c takes as libedit draws it, in the
// locale in force: 2 for an ASCII control (^X) and for DEL (^?), the
// character's own width when it is printable, else 7 for \U+XXXX or 8
// for \U+XXXXX; a tab 1 at the least, for its width depends on where it
// stands.
std::size_t shown_width(wchar_t c);

// Returns how many rows below the line's first the cursor stands when
// libedit has drawn line up to cursor in rows of `columns` columns (at
// least 1), the line starting a row.
std::size_t rows_to_cursor(const wchar_t* line, const wchar_t* cursor, std::size_t columns);

} // namespace soinsu
