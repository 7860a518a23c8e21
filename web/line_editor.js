// The page's line discipline: every key and paste goes into one queue, in
// order, whatever the program is doing, and the program's reads take it
// from there one line at a time. Typed keys edit the line, as libedit's
// emacs keys do at the native program's prompt; a paste is text, each of
// its lines taken alike, so a pasted line gets the answer that line gets
// through a pipe. The line is
// drawn, never run: a control character shows as ^X or \xNN. A character
// that code page 932 lacks becomes "?" as it comes in, as the program
// would read it. Lines wrap as xterm.js wraps them (its Unicode 6 widths),
// and the cursor moves by relative steps, which scrolling cannot upset.

// Returns whether xterm.js draws the code point in two cells.
function is_wide(code) {
  return (
    code >= 0x1100 &&
    (code <= 0x115f ||
      code === 0x2329 ||
      code === 0x232a ||
      (code >= 0x2e80 && code <= 0xa4cf && code !== 0x303f) ||
      (code >= 0xac00 && code <= 0xd7a3) ||
      (code >= 0xf900 && code <= 0xfaff) ||
      (code >= 0xfe10 && code <= 0xfe19) ||
      (code >= 0xfe30 && code <= 0xfe6f) ||
      (code >= 0xff00 && code <= 0xff60) ||
      (code >= 0xffe0 && code <= 0xffe6) ||
      (code >= 0x20000 && code <= 0x2fffd) ||
      (code >= 0x30000 && code <= 0x3fffd))
  );
}

// Returns the cells that xterm.js draws character in.
export function cells(character) {
  return is_wide(character.codePointAt(0)) ? 2 : 1;
}

// Returns how a character of the line is drawn: a control as ^X (C0 and
// DEL) or \xNN (C1), anything else as itself.
function shown(character) {
  const code = character.codePointAt(0);
  if (code < 0x20) {
    return `^${String.fromCharCode(code + 0x40)}`;
  }
  if (code === 0x7f) {
    return '^?';
  }
  if (code >= 0x80 && code <= 0x9f) {
    return `\\x${code.toString(16)}`;
  }
  return character;
}

function drawn(text) {
  // eslint-disable-next-line no-control-regex -- the control characters are what it looks for
  return /[\x00-\x1f\x7f-\x9f]/.test(text) ? Array.from(text, shown).join('') : text;
}

// Returns where drawing text leaves the cursor, from {row, col}: a
// character that does not fit goes to the next row; col is columns when
// the row is full and the next character will wrap.
function advance(from, text, columns) {
  let row = from.row;
  let col = from.col;
  for (const character of text) {
    const width = cells(character);
    if (col + width > columns) {
      row += 1;
      col = 0;
    }
    col += width;
  }
  return { row, col };
}

// One key as a terminal sends it: a character, or an escape sequence (a
// CSI sequence, an SS3 one, or Escape and the character after it).
// eslint-disable-next-line no-control-regex -- an escape sequence begins with ESC
const KEY = /\x1b(?:\[[0-?]*[ -/]*[@-~]|O[^]|[^])?|[^]/u;
// A chunk that is one key, and no more.
const ONE_KEY = new RegExp(`^(?:${KEY.source})$`, 'u');

// Returns the keys in text, in order, each character or escape sequence
// alone.
export function keys_in(text) {
  return text.match(new RegExp(KEY.source, 'gu')) || [];
}

// Editing keys by what the terminal sends, bound as the native program
// binds them (bind_keys in src/libedit_reader.cpp, which a test holds to
// this table); the rest are not bound.
const KEYS = new Map([
  ['\r', 'enter'],
  ['\n', 'enter'],
  ['\x7f', 'backspace'],
  ['\x08', 'backspace'],
  ['\x1b[3~', 'delete'],
  ['\x04', 'delete-or-end'],
  ['\x1b[D', 'left'],
  ['\x1bOD', 'left'],
  ['\x02', 'left'],
  ['\x1b[C', 'right'],
  ['\x1bOC', 'right'],
  ['\x06', 'right'],
  ['\x1b[H', 'home'],
  ['\x1bOH', 'home'],
  ['\x1b[1~', 'home'],
  ['\x1b[7~', 'home'],
  ['\x01', 'home'],
  ['\x1b[F', 'end'],
  ['\x1bOF', 'end'],
  ['\x1b[4~', 'end'],
  ['\x1b[8~', 'end'],
  ['\x05', 'end'],
  ['\x1b[A', 'up'],
  ['\x1bOA', 'up'],
  ['\x10', 'up'],
  ['\x1b[B', 'down'],
  ['\x1bOB', 'down'],
  ['\x0e', 'down'],
  ['\x0b', 'kill-to-end'],
  ['\x15', 'kill-line'],
  ['\x17', 'kill-word'],
]);

// A terminal's bytes as text and back, as a pipe would carry them (node
// at a terminal): UTF-8 is decoded, and a byte that does not decode stands
// for itself as U+DC80 to U+DCFF, as Python's surrogateescape has it.

// Returns a decoder of a terminal's reads: each call takes the bytes of
// one read and returns their text, a character cut between two reads
// kept for the next.
export function terminal_decoder() {
  let pending = [];
  return (bytes) => {
    const all = pending.concat(Array.from(bytes));
    let text = '';
    let at = 0;
    pending = [];
    while (at < all.length) {
      const first = all[at];
      const length = first < 0x80 ? 1 : first >= 0xc2 && first < 0xe0 ? 2 : first >= 0xe0 && first < 0xf0 ? 3 :
        first >= 0xf0 && first < 0xf5 ? 4 : 0;
      if (length > 1 && at + length > all.length && all.slice(at + 1).every((b) => (b & 0xc0) === 0x80)) {
        pending = all.slice(at); // the rest comes with the next read
        break;
      }
      let code = length === 1 ? first : length === 0 ? -1 : first & (0xff >> (length + 1));
      for (let i = 1; i < length && code >= 0; i++) {
        const next = all[at + i];
        code = (next & 0xc0) === 0x80 ? (code << 6) | (next & 0x3f) : -1;
      }
      const least = [0, 0, 0x80, 0x800, 0x10000][length];
      if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        text += String.fromCharCode(first < 0x80 ? first : 0xdc00 + first);
        at += 1;
      } else {
        text += String.fromCodePoint(code);
        at += length;
      }
    }
    return text;
  };
}

// Returns the bytes of a line decoded by a terminal_decoder, as they came.
export function typed_bytes(line) {
  const out = [];
  const utf8 = new TextEncoder();
  for (const character of line) {
    const code = character.codePointAt(0);
    if (code >= 0xdc80 && code <= 0xdcff) {
      out.push(code - 0xdc00);
    } else {
      out.push(...utf8.encode(character));
    }
  }
  return new Uint8Array(out);
}

// A paste's text is taken in pieces of at most this many characters, so
// that a long line is drawn while the terminal keeps up.
const PIECE = 1 << 20;

// Up to this many typed lines are kept for Up and Down, as natively; the
// oldest go first.
const LINES_KEPT = 1000;

// Keeps line as the newest of the typed lines in history, unless it is
// empty or the newest already.
export function keep_typed_line(history, line) {
  if (line === '' || line === history[history.length - 1]) {
    return;
  }
  if (history.length === LINES_KEPT) {
    history.shift();
  }
  history.push(line);
}

export class LineEditor {
  // screen: write(text), behind() true while the terminal is too far
  //   behind to take more, caught_up() a promise of its catching up,
  //   columns() its width;
  // has_character(character): whether code page 932 has the character;
  // on_interrupt(): called at once for Ctrl-C, the queue emptied first.
  constructor({ screen, has_character, on_interrupt }) {
    this.screen = screen;
    this.has_character = has_character;
    this.on_interrupt = on_interrupt;
    this.queue = []; // {key} or {text, at}
    this.history = [];
    this.tail = ''; // what the terminal shows before the line, on its row
    this.reading = null; // the waiting read's resolve
    this.waiting_for_enter = null;
    this.pumping = false;
  }

  // Takes an onData chunk from the terminal.
  take(data) {
    if (data === '\x03') {
      // Ctrl-C acts at once, and drops what was typed ahead, as a
      // terminal's interrupt does.
      this.queue.length = 0;
      this.on_interrupt();
      return;
    }
    if (ONE_KEY.test(data)) {
      this.queue.push({ key: data });
    } else {
      this.queue.push({ text: data, at: 0 });
    }
    this.pump();
  }

  // Notes text the terminal was given from elsewhere: the line starts after it.
  noted(text) {
    const end = Math.max(text.lastIndexOf('\n'), text.lastIndexOf('\r'));
    this.tail = end < 0 ? (this.tail + text).slice(-4096) : text.slice(end + 1);
  }

  // Resolves to the next line, without its end, or to null for Ctrl-D on
  // an empty line, the end of the input.
  read() {
    return new Promise((resolve) => {
      this.reading = resolve;
      this.text = '';
      this.cursor = 0; // in UTF-16 units, at a character's start
      this.browsed = this.history.length;
      this.draft = '';
      this.start = this.line_start();
      this.at = this.start; // where the terminal's cursor is
      this.pump();
    });
  }

  // Resolves at the next Enter, or the next line end of a paste, dropping
  // what came before it; what follows stays for the reads after.
  enter() {
    return new Promise((resolve) => {
      this.waiting_for_enter = resolve;
      this.pump();
    });
  }

  // Takes the terminal's new width: the terminal has reflowed the line
  // itself, so nothing is drawn again.
  resized() {
    if (this.reading !== null) {
      this.start = this.line_start();
      this.at = this.place(this.cursor);
    }
  }

  // Returns where the line starts: after what the terminal shows on its row.
  line_start() {
    return advance({ row: 0, col: 0 }, this.tail, this.screen.columns());
  }

  // Feeds the waiting read from the queue, pausing while the terminal is behind.
  pump() {
    if (this.pumping) {
      return;
    }
    this.pumping = true;
    try {
      while (this.queue.length > 0 && (this.reading !== null || this.waiting_for_enter !== null)) {
        if (this.screen.behind()) {
          this.screen.caught_up().then(() => this.pump());
          return;
        }
        const next = this.queue[0];
        if (next.key !== undefined) {
          this.queue.shift();
          this.key(next.key);
        } else {
          this.pasted(next);
        }
      }
    } finally {
      this.pumping = false;
    }
  }

  // Takes the next piece of a paste: text up to a line end, and the end.
  pasted(entry) {
    const ends = /\r\n?|\n/g;
    ends.lastIndex = entry.at;
    const found = ends.exec(entry.text);
    const stop = Math.min(found === null ? entry.text.length : found.index, entry.at + PIECE);
    const piece = entry.text.slice(entry.at, stop);
    entry.at = stop;
    const ended = found !== null && found.index === stop;
    if (ended) {
      entry.at += found[0].length;
    }
    if (entry.at >= entry.text.length) {
      this.queue.shift();
    }
    if (this.reading !== null) {
      this.insert(piece);
    }
    if (ended) {
      this.key('\r');
    }
  }

  key(data) {
    if (this.waiting_for_enter !== null) {
      if (KEYS.get(data) === 'enter') {
        const resolve = this.waiting_for_enter;
        this.waiting_for_enter = null;
        resolve();
      }
      return;
    }
    const action = KEYS.get(data);
    if (action === undefined) {
      // A character is typed in; an unbound control key or escape
      // sequence does nothing.
      const code = data.codePointAt(0);
      if (code >= 0x20 && code !== 0x7f && data.length === String.fromCodePoint(code).length) {
        this.insert(data);
      }
    } else if (!this.moved(action)) {
      this.edited(action);
    }
  }

  // Returns where the character before the one at index starts: a pair of
  // surrogates is one character, and so is a lone low surrogate (an
  // undecodable byte, under node).
  before(at) {
    return at - (at >= 2 && /[\ud800-\udbff][\udc00-\udfff]/.test(this.text.slice(at - 2, at)) ? 2 : 1);
  }

  // Returns where the character after the one at index starts.
  after(at) {
    return at + (this.text.codePointAt(at) > 0xffff ? 2 : 1);
  }

  // Moves the cursor, or through the history, for action; false for an
  // action that is no move.
  moved(action) {
    const { text, cursor } = this;
    switch (action) {
      case 'left':
        if (cursor > 0) {
          this.move(this.before(cursor));
        }
        return true;
      case 'right':
        if (cursor < text.length) {
          this.move(this.after(cursor));
        }
        return true;
      case 'home':
        this.move(0);
        return true;
      case 'end':
        this.move(text.length);
        return true;
      case 'up':
      case 'down':
        this.browse(action === 'up' ? -1 : 1);
        return true;
      default:
        return false;
    }
  }

  // Edits or ends the line for action.
  edited(action) {
    const { text, cursor } = this;
    switch (action) {
      case 'enter':
        this.finish(text);
        break;
      case 'backspace':
        if (cursor > 0) {
          const from = this.before(cursor);
          this.edit(text.slice(0, from) + text.slice(cursor), from, from);
        }
        break;
      case 'delete-or-end':
        if (text === '') {
          this.finish(null);
          break;
        }
      // falls through: Ctrl-D on a line deletes, as Delete does
      case 'delete':
        if (cursor < text.length) {
          this.edit(text.slice(0, cursor) + text.slice(this.after(cursor)), cursor, cursor);
        }
        break;
      case 'kill-to-end':
        this.edit(text.slice(0, cursor), cursor, cursor);
        break;
      case 'kill-line': // the whole line, as libedit's Ctrl-U
        this.edit('', 0, 0);
        break;
      case 'kill-word': {
        const word = /[^ \t]*[ \t]*$/.exec(text.slice(0, cursor))[0].length; // as readline's Ctrl-W
        this.edit(text.slice(0, cursor - word) + text.slice(cursor), cursor - word, cursor - word);
        break;
      }
    }
  }

  // Puts text in at the cursor; a character the code page lacks is "?".
  insert(typed) {
    let text = '';
    for (const character of typed) {
      const code = character.codePointAt(0);
      text += code <= 0x9f || this.has_character(character) ? character : '?';
    }
    if (this.cursor === this.text.length) {
      this.text += text;
      this.cursor = this.text.length;
      this.write(drawn(text));
      this.at = advance(this.at, drawn(text), this.screen.columns());
    } else {
      const cursor = this.cursor + text.length;
      this.edit(this.text.slice(0, this.cursor) + text + this.text.slice(this.cursor), this.cursor, cursor);
    }
  }

  // Replaces the line with text, the same as the old one before changed,
  // and puts the cursor at cursor.
  edit(text, changed, cursor) {
    this.go(this.place(changed, true));
    this.text = text;
    const rest = drawn(text.slice(changed));
    this.write(`\x1b[J${rest}`);
    this.at = advance(this.at, rest, this.screen.columns());
    this.move(cursor);
  }

  // Moves the cursor to a place in the line.
  move(cursor) {
    this.cursor = cursor;
    const to = this.place(cursor);
    if (to.col === this.screen.columns() && cursor > 0) {
      // The end of a full row, where no cursor movement goes: the last
      // character is drawn again, which leaves the terminal there.
      const last = Array.from(this.text.slice(0, cursor)).pop();
      this.go(this.place(cursor - last.length));
      this.write(drawn(last));
      this.at = to;
      return;
    }
    this.go(to);
  }

  // Returns where the character at index is drawn, or for the end, where
  // the cursor rests; from_end_of_previous gives where drawing from index
  // starts instead, which wraps only if that row is full.
  place(index, from_end_of_previous = false) {
    const columns = this.screen.columns();
    const at = advance(this.start, drawn(this.text.slice(0, index)), columns);
    if (at.col >= columns && (from_end_of_previous || index < this.text.length)) {
      return { row: at.row + 1, col: 0 };
    }
    if (!from_end_of_previous && index < this.text.length) {
      const first = shown(String.fromCodePoint(this.text.codePointAt(index)))[0];
      const width = cells(first);
      if (at.col + width > columns) {
        return { row: at.row + 1, col: 0 };
      }
    }
    return at;
  }

  // Moves the terminal's cursor from where it is to to.
  go(to) {
    let steps = '';
    const rows = to.row - this.at.row;
    if (rows < 0) {
      steps += `\x1b[${-rows}A`;
    } else if (rows > 0) {
      steps += `\x1b[${rows}B`;
    }
    if (rows !== 0 || to.col !== this.at.col) {
      steps += `\x1b[${to.col + 1}G`;
    }
    if (steps !== '') {
      this.write(steps);
    }
    this.at = to;
  }

  browse(step) {
    const to = this.browsed + step;
    if (to < 0 || to > this.history.length) {
      return;
    }
    if (this.browsed === this.history.length) {
      this.draft = this.text;
    }
    this.browsed = to;
    const text = to === this.history.length ? this.draft : this.history[to];
    this.edit(text, 0, text.length);
  }

  // Draws the line being read again, from the start of the row the
  // cursor is on: after a stop, the shell has moved the cursor there.
  redraw() {
    if (this.reading === null) {
      return;
    }
    this.tail = '';
    this.start = { row: 0, col: 0 };
    this.at = this.start;
    const text = drawn(this.text);
    this.write(text);
    this.at = advance(this.at, text, this.screen.columns());
    this.move(this.cursor);
  }

  // Ends the waiting read, which nothing will answer, showing ^C on its line.
  abandon() {
    if (this.reading !== null) {
      this.move(this.text.length);
      this.reading = null;
    }
    this.write('^C\r\n');
    this.tail = '';
  }

  // Ends the read with line, or with null for the end of the input.
  finish(line) {
    if (line !== null) {
      this.move(this.text.length);
      keep_typed_line(this.history, line);
    }
    this.write('\r\n');
    this.tail = '';
    const resolve = this.reading;
    this.reading = null;
    resolve(line);
  }

  write(text) {
    this.screen.write(text);
  }
}
