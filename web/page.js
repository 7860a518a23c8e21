// The soinsu console in a web page. The program, compiled to WebAssembly,
// runs on the page's own thread: its reads wait for a line from the page's
// line editor, and its Shift_JIS bytes are decoded by the browser and
// drawn by xterm.js, which the program waits for when it falls behind.
// Typed lines go to it as code page 932 bytes, as on a Japanese console,
// so a typed ０ ends the session there too. Enter after the end starts it
// again in the same terminal, with the history kept. Nothing is kept once
// the page is closed.
import { FitAddon } from '@xterm/addon-fit';
import { Terminal } from '@xterm/xterm';
import { LineEditor, cells } from './line_editor.js';

// A module that uses a WebAssembly SIMD instruction, which the program
// needs: every current browser validates it.
const simd_probe = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
]);

// Returns text and a line feed as code page 932 bytes, written by cp932,
// the program's own encoder of glibc's CP932 (web/charsets.js); a
// character without such bytes becomes "?", as on the Windows console.
function encoded_line(cp932, text) {
  const out = [];
  for (const character of text) {
    out.push(...(cp932.encode(character) ?? [0x3f]));
  }
  out.push(0x0a);
  return new Uint8Array(out);
}

// The terminal is this far behind, in characters, when the program waits
// for it; and a slice of work this long in milliseconds gives the page back
// to the browser, so that it paints and takes keys during a long paste.
const BEHIND = 1 << 18;
const SLICE = 20;

// Returns the terminal's output side: it counts what xterm has not yet
// drawn, and waits on xterm's write callback for it to catch up.
function screen_of(terminal) {
  let written = 0;
  let since = performance.now();
  let catching_up = null;
  return {
    write(text) {
      written += text.length;
      terminal.write(text);
    },
    behind() {
      return written > BEHIND || performance.now() - since > SLICE;
    },
    caught_up() {
      if (catching_up !== null) {
        return catching_up;
      }
      let done;
      const caught = new Promise((resolve) => {
        done = resolve;
      });
      catching_up = caught;
      // xterm calls back once it has drawn all that came before, at once
      // when it has nothing to draw.
      terminal.write('', () => {
        written = 0;
        since = performance.now();
        catching_up = null;
        done();
      });
      return caught;
    },
    columns() {
      return terminal.cols;
    },
  };
}

// Returns pieces, joined by between, as rows no wider than columns: a row
// breaks only between two pieces, or inside one wider than a whole row.
function wrapped(pieces, between, columns) {
  const width = (text) => [...text].reduce((sum, c) => sum + cells(c), 0);
  const rows = [];
  let row = '';
  for (const piece of pieces) {
    const joined = row === '' ? piece : row + between + piece;
    if (width(joined) <= columns || row === '') {
      row = joined;
    } else {
      rows.push(row);
      row = piece;
    }
    while (width(row) > columns) {
      let fits = '';
      for (const c of row) {
        if (width(fits + c) > columns) break;
        fits += c;
      }
      rows.push(fits);
      row = row.slice(fits.length);
    }
  }
  rows.push(row);
  return rows;
}

// The page's notice that the program has ended, in both languages, each
// wrapped at its phrases or words to the terminal's width.
function end_notice(status, columns) {
  const japanese = ['[soinsu は', '終了しました', `（終了ステータス ${status}）。`, 'Enter キーで', '再開します]'];
  const english = `[soinsu has ended (exit status ${status}). Press Enter to start it again.]`.split(' ');
  return `\n${[...wrapped(japanese, '', columns), ...wrapped(english, ' ', columns)].join('\n')}\n`;
}

const FONT = '"soinsu Noto Sans Mono CJK JP"';

// Returns xterm.js open in element, fitted to it whenever it changes size.
// The prompt lines are 56 columns: on a narrow screen, a phone's, the font
// is made smaller for them to fit, down to 11 px.
function open_terminal(element) {
  const terminal = new Terminal({
    convertEol: true,
    cursorBlink: true,
    fontFamily: `${FONT}, monospace`,
    fontSize: 16,
    reflowCursorLine: true,
    screenReaderMode: true,
    scrollback: 10000,
  });
  const fit = new FitAddon();
  const refit = () => {
    terminal.options.fontSize = 16;
    fit.fit();
    while (terminal.cols < 56 && terminal.options.fontSize > 11) {
      terminal.options.fontSize -= 1;
      fit.fit();
    }
    element.dataset.columns = String(terminal.cols);
  };
  terminal.loadAddon(fit);
  terminal.open(element);
  refit();
  new ResizeObserver(refit).observe(element);
  return terminal;
}

// Keeps the keys at the terminal: after any click but on a link or a
// selection of the page's text, and after the header's disclosures are
// opened or closed. Ctrl-C copies what is selected; with nothing
// selected, it is the terminal's interrupt. A phone's screen is the
// terminal's: the usage is folded there.
function keep_keys_at(terminal) {
  terminal.attachCustomKeyEventHandler(
    (event) => !(event.ctrlKey && event.key === 'c' && terminal.hasSelection()),
  );
  document.addEventListener('click', (event) => {
    if (event.target.closest('a') === null && window.getSelection().isCollapsed) {
      terminal.focus();
    }
  });
  for (const disclosure of document.querySelectorAll('details')) {
    disclosure.addEventListener('toggle', () => terminal.focus());
  }
  if (window.matchMedia('(max-width: 600px)').matches) {
    document.getElementById('usage').open = false;
  }
  terminal.focus();
}

// Resolves to the program's factory, its script loaded once: each run is
// a new instance of it. The script also holds the character sets.
function load_program() {
  return new Promise((resolve) => {
    const program = document.createElement('script');
    program.src = 'soinsu.js';
    program.onload = () => resolve(globalThis.createSoinsu);
    document.body.appendChild(program);
  });
}

// Runs the program once, in a new instance made by loaded, its output
// shown and its lines read from editor; resolves to its status, 130 at
// once for Ctrl-C (on_interrupt is handed the way to end it), as the
// native program's end by SIGINT.
function run_once({ loaded, editor, show, cp932, on_interrupt }) {
  return new Promise((resolve) => {
    let running = true;
    const end = (status) => {
      if (running) {
        running = false;
        on_interrupt(() => {});
        resolve(status);
      }
    };
    on_interrupt(() => {
      editor.abandon();
      end(130);
    });
    const decoders = [null, new TextDecoder('shift_jis'), new TextDecoder('shift_jis')];
    const instance = {
      soinsuOutput: (fd, bytes) => {
        if (running) {
          show(decoders[fd].decode(bytes, { stream: true }));
        }
      },
      // The editor waits for the terminal to catch up before it takes
      // more of what was typed ahead.
      soinsuInput: async () => {
        if (!running) {
          return new Promise(() => {}); // ended by Ctrl-C while loading: it reads nothing
        }
        const line = await editor.read();
        return line === null ? null : encoded_line(cp932(), line);
      },
      onRuntimeInitialized: async () => {
        end(await instance.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true }));
      },
    };
    loaded.then((create) => create(instance));
  });
}

async function start() {
  const screen_element = document.getElementById('terminal');
  if (!WebAssembly.validate(simd_probe)) {
    screen_element.textContent =
      'このブラウザーは WebAssembly SIMD に対応していないため、soinsu を動かせません。' +
      ' This browser lacks WebAssembly SIMD, which soinsu needs.';
    return;
  }
  // xterm measures its cells with the font: it must be there first.
  await document.fonts.load(`16px ${FONT}`, '素0');
  const terminal = open_terminal(screen_element);
  const screen = screen_of(terminal);
  // The editor asks for the encoder only while the program reads, which
  // its script, loaded by then, gives.
  let encoder = null;
  const cp932 = () => (encoder ??= globalThis.soinsu_charsets.encoder('CP932'));
  let interrupt = () => {}; // ends the running program, when one runs
  const editor = new LineEditor({
    screen,
    has_character: (character) => cp932().has(character),
    on_interrupt: () => interrupt(),
  });
  const show = (text) => {
    screen.write(text);
    editor.noted(text);
  };
  terminal.onResize(() => editor.resized());
  terminal.onData((data) => editor.take(data));
  keep_keys_at(terminal);

  const loaded = load_program();
  const on_interrupt = (ending) => {
    interrupt = ending;
  };
  for (;;) {
    const status = await run_once({ loaded, editor, show, cp932, on_interrupt });
    show(end_notice(status, screen.columns()));
    document.body.dataset.exitStatus = String(status);
    await editor.enter();
    delete document.body.dataset.exitStatus;
  }
}

start();
