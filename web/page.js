// The soinsu console in a web page. The program, compiled to WebAssembly,
// runs on the page's own thread: its reads wait for a line typed into an
// xterm.js terminal, edited with xterm-readline, and its Shift_JIS bytes
// are decoded by the browser. Typed lines go to it as code page 932
// bytes, as on a Japanese console, so a typed ０ ends the session there
// too. Nothing is kept once the page is closed.
import { FitAddon } from '@xterm/addon-fit';
import { Terminal } from '@xterm/xterm';
import { Readline } from 'xterm-readline';

// A module that uses a WebAssembly SIMD instruction, which the program
// needs: every current browser validates it.
const simd_probe = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
]);

// Returns a map from each character to its code page 932 bytes, read off
// the browser's own Shift_JIS decoder; the first bytes found for a
// character are its bytes.
function code_page_932() {
  const decoder = new TextDecoder('shift_jis', { fatal: true });
  const bytes_of = new Map();
  const learn = (bytes) => {
    try {
      const text = decoder.decode(bytes);
      if (text.length > 0 && !bytes_of.has(text)) {
        bytes_of.set(text, bytes);
      }
    } catch {
      // not a character of code page 932
    }
  };
  for (let single = 0; single < 0x100; ++single) {
    learn(new Uint8Array([single]));
  }
  for (let lead = 0x81; lead <= 0xfc; ++lead) {
    if (lead > 0x9f && lead < 0xe0) {
      continue;
    }
    for (let trail = 0x40; trail <= 0xfc; ++trail) {
      if (trail !== 0x7f) {
        learn(new Uint8Array([lead, trail]));
      }
    }
  }
  return bytes_of;
}

// Returns text and a line feed as code page 932 bytes; a character
// without such bytes becomes "?", as on the Windows console.
function encoded_line(bytes_of, text) {
  const out = [];
  for (const character of text) {
    const bytes = bytes_of.get(character);
    if (bytes === undefined) {
      out.push(0x3f);
    } else {
      out.push(...bytes);
    }
  }
  out.push(0x0a);
  return new Uint8Array(out);
}

function start() {
  const screen = document.getElementById('terminal');
  if (!WebAssembly.validate(simd_probe)) {
    screen.textContent =
      'このブラウザーは WebAssembly SIMD に対応していないため、soinsu を動かせません。' +
      ' This browser lacks WebAssembly SIMD, which soinsu needs.';
    return;
  }

  // A phone's screen holds some 45 columns at this size, still readable.
  const fontSize = window.innerWidth < 500 ? 13 : 16;
  const terminal = new Terminal({ convertEol: true, cursorBlink: true, fontSize, scrollback: 10000 });
  const fit = new FitAddon();
  const editor = new Readline();
  const bytes_of = code_page_932();
  const decoders = [null, new TextDecoder('shift_jis'), new TextDecoder('shift_jis')];

  // Lines pasted ahead of the program's reads, each answered in turn.
  const pasted = [];
  let carry = ''; // pasted after the last line end: the start of the next line
  let waiting = null; // resolves the program's read that waits for a line
  let ended = false;

  const give = (line) => {
    const wake = waiting;
    waiting = null;
    if (wake !== null) {
      wake(line);
    }
  };

  // The editor's own key handling, but for Ctrl-D on an empty line, which
  // ends the input, and a paste of several lines, whose first ends the
  // line being typed and whose others wait for the reads that follow.
  const typed = editor.readData.bind(editor);
  editor.readData = (data) => {
    if (data === '\x04' && editor.activeRead !== undefined && editor.state.buffer() === '') {
      editor.activeRead = undefined;
      give(null);
      return;
    }
    const lines = data.split(/\r\n|\r|\n/);
    if (lines.length > 1 && data.length > 1 && editor.activeRead !== undefined) {
      if (lines[0] !== '') {
        typed(lines[0]);
      }
      pasted.push(...lines.slice(1, -1));
      carry = lines[lines.length - 1];
      typed('\r');
      return;
    }
    typed(data);
  };

  terminal.loadAddon(fit);
  terminal.loadAddon(editor);
  terminal.open(screen);
  fit.fit();
  new ResizeObserver(() => fit.fit()).observe(screen);
  screen.addEventListener('click', () => terminal.focus());
  terminal.focus();

  const read_line = () => {
    if (pasted.length > 0) {
      const line = pasted.shift();
      terminal.write(line + '\n');
      editor.appendHistory(line);
      return Promise.resolve(line);
    }
    return new Promise((resolve) => {
      waiting = resolve;
      editor.read('').then(give);
      if (carry !== '') {
        const start = carry;
        carry = '';
        terminal.write('', () => typed(start)); // once the editor has begun the line
      }
    });
  };

  globalThis.Module = {
    soinsuOutput: (fd, bytes) => {
      terminal.write(decoders[fd].decode(bytes, { stream: true }));
    },
    soinsuInput: async () => {
      if (ended) {
        return null;
      }
      const line = await read_line();
      if (line === null) {
        ended = true;
        terminal.write('\n');
        return null;
      }
      return encoded_line(bytes_of, line);
    },
    onRuntimeInitialized: async () => {
      const status = await globalThis.Module.ccall('main', 'number', ['number', 'number'], [0, 0], { async: true });
      terminal.write(`\n[soinsu は終了しました（終了ステータス ${status}）。Enter キーで再開します]\n`);
      document.body.dataset.exitStatus = String(status);
      terminal.onKey(({ domEvent }) => {
        if (domEvent.key === 'Enter') {
          location.reload();
        }
      });
    },
  };
  const program = document.createElement('script');
  program.src = 'soinsu.js';
  document.body.appendChild(program);
}

start();
