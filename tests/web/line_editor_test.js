// The line editor's pure parts, on the script the build makes of
// web/line_editor.js: a terminal's bytes decoded and given back as they
// came, however the reads cut them, and the keys a chunk of them holds.
//
// Usage: node line_editor_test.js LINE_EDITOR_SCRIPT

'use strict';

const assert = require('assert/strict');
const fs = require('fs');
const vm = require('vm');

const script = fs.readFileSync(process.argv[2], 'utf8');
const { terminal_decoder, typed_bytes, keys_in, keep_typed_line } = vm.runInThisContext(`${script}\nline_editor`);

// (what the case is, the reads' bytes, the text they decode to)
const decodings = [
  ['ASCII', [[0x31, 0x32]], '12'],
  ['a wide character', [[0xe3, 0x81, 0x82]], 'あ'],
  ['one outside the BMP', [[0xf0, 0x9f, 0x98, 0x80]], '\u{1f600}'],
  ['a character cut between reads', [[0x31, 0xe3], [0x81], [0x82, 0x32]], '1あ2'],
  ['a byte that starts nothing', [[0xff, 0x31]], '\udcff1'],
  ['a lone continuation byte', [[0x80]], '\udc80'],
  ['a sequence cut short by another', [[0xe3, 0x81, 0x31]], '\udce3\udc811'],
  ['an overlong form', [[0xc0, 0xaf]], '\udcc0\udcaf'],
  ['an encoded surrogate', [[0xed, 0xa0, 0x80]], '\udced\udca0\udc80'],
  ['past U+10FFFF', [[0xf4, 0x90, 0x80, 0x80]], '\udcf4\udc90\udc80\udc80'],
];

for (const [name, reads, text] of decodings) {
  const decode = terminal_decoder();
  const got = reads.map((bytes) => decode(Uint8Array.from(bytes))).join('');
  assert.equal(got, text, `${name}: decoded`);
  assert.deepEqual(Array.from(typed_bytes(got)), reads.flat(), `${name}: given back`);
}

// (a chunk of a terminal's bytes as text, the keys in it)
const chunks = [
  ['12', ['1', '2']],
  ['\x1b[D\x1b[3~x', ['\x1b[D', '\x1b[3~', 'x']],
  ['\x1bOH\x1b[1;5C', ['\x1bOH', '\x1b[1;5C']],
  ['\x1bb\x1b', ['\x1bb', '\x1b']],
  ['\u{1f600}\udcff', ['\u{1f600}', '\udcff']],
];

for (const [chunk, keys] of chunks) {
  assert.deepEqual(keys_in(chunk), keys, JSON.stringify(chunk));
}

// The typed lines kept: an empty line and a repeat of the newest are not,
// and past the thousandth the oldest goes.
const history = [];
for (const line of ['1', '', '1', '2', '1']) {
  keep_typed_line(history, line);
}
assert.deepEqual(history, ['1', '2', '1']);
for (let line = 3; line <= 1002; ++line) {
  keep_typed_line(history, String(line));
}
assert.equal(history.length, 1000);
assert.deepEqual([history[0], history[999]], ['3', '1002']);

console.log(`ok: ${decodings.length} decodings, ${chunks.length} chunks of keys, the typed lines kept`);
