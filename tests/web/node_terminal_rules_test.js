// node's rule for the terminal's locale, held to the native one: each case
// of the native test's table (terminal_locale_cases in
// terminal_text_test.cpp, which holds terminal_locale.cpp) must give under
// node what the native program does, the line editor taking the terminal
// exactly where the native program edits lines in UTF-8.
//
// Usage: node node_terminal_rules_test.js NODE_TERMINAL_JS TERMINAL_TEXT_TEST_CPP

'use strict';

const assert = require('assert/strict');
const fs = require('fs');
const vm = require('vm');

// Run as the program's pre-js under a page, so that it starts nothing.
const reads_utf8 = vm.runInNewContext(`${fs.readFileSync(process.argv[2], 'utf8')}\nreads_utf8`,
                                      { Module: { soinsuInput: true }, process, require });

const native = fs.readFileSync(process.argv[3], 'utf8');
const table = native.slice(native.indexOf('terminal_locale_cases[] = {'));
const text = (spelled) => (spelled === 'nullptr' ? null : JSON.parse(spelled));
const cases = [...table.slice(0, table.indexOf('};')).matchAll(
    /\{"(\w+)", (nullptr|"[^"]*"), (nullptr|"[^"]*"), (nullptr|"[^"]*"), (nullptr|"[^"]*"), (nullptr|"[^"]*")\}/g)];
assert.ok(cases.length >= 10, `only ${cases.length} cases found in the native table`);

for (const [, name, lc_all, lc_ctype, lang, charset, editing] of cases) {
  const env = {};
  for (const [variable, value] of [['LC_ALL', lc_all], ['LC_CTYPE', lc_ctype], ['LANG', lang]]) {
    if (text(value) !== null) {
      env[variable] = text(value);
    }
  }
  const utf8 = text(charset) !== null && /^utf-?8$/i.test(text(charset).replace(/_/g, '')) && text(editing) !== null;
  assert.equal(reads_utf8(env), utf8, `${name}: ${JSON.stringify(env)}`);
}

console.log(`ok: the ${cases.length} cases of the native locale rule`);
