// ESLint's rules for the tree's JavaScript: its recommended set, each file
// with the globals of the place it runs in. The emscripten libraries
// (soinsu_streams.js, charset_library.js) are left out: emcc reads them
// through its own preprocessor ({{{ cDefine('EIO') }}}), so they are not
// JavaScript until it has; and charset_tables.js, data that
// charset_tables.py writes.
'use strict';

const js = require('@eslint/js');

const node = {
  require: 'readonly', module: 'writable', process: 'readonly', console: 'readonly', Buffer: 'readonly',
  __dirname: 'readonly', __filename: 'readonly', setTimeout: 'readonly', clearTimeout: 'readonly',
  setInterval: 'readonly', clearInterval: 'readonly', setImmediate: 'readonly', TextDecoder: 'readonly',
  TextEncoder: 'readonly', URL: 'readonly', WebAssembly: 'readonly', globalThis: 'readonly',
};
const browser = {
  window: 'readonly', document: 'readonly', navigator: 'readonly', console: 'readonly',
  TextDecoder: 'readonly', TextEncoder: 'readonly', WebAssembly: 'readonly', setTimeout: 'readonly',
  clearTimeout: 'readonly', requestAnimationFrame: 'readonly', ResizeObserver: 'readonly',
  performance: 'readonly', queueMicrotask: 'readonly', globalThis: 'readonly', createSoinsu: 'readonly',
  DataTransfer: 'readonly', ClipboardEvent: 'readonly', localStorage: 'readonly', getComputedStyle: 'readonly',
  MutationObserver: 'readonly',
};
// What emscripten's output gives the scripts it wraps around the program,
// the name it exports the program's factory by (-sEXPORT_NAME), and the
// line editor's exports, which the build puts before node_terminal.js.
const emscripten = {
  Module: 'writable', ENV: 'writable', FS: 'readonly', HEAPU32: 'readonly', lengthBytesUTF8: 'readonly',
  stringToUTF8: 'readonly', createSoinsu: 'readonly', line_editor: 'readonly',
};

module.exports = [
  { ignores: ['build/**', '**/node_modules/**', 'web/soinsu_streams.js', 'web/charset_library.js',
    'web/charset_tables.js'] },
  js.configs.recommended,
  {
    files: ['**/*.js'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'script', globals: node },
  },
  {
    files: ['web/page.js', 'web/line_editor.js'],
    languageOptions: { sourceType: 'module', globals: browser },
  },
  {
    // Node scripts that drive chromium: what they hand page.evaluate runs in the page.
    files: ['tests/web/page_test.js', 'web/screenshot.js', 'benchmarks/web_bench.js'],
    languageOptions: { globals: { ...node, ...browser } },
  },
  {
    // Put before the program's factory, after the tables the build made.
    files: ['web/charsets.js'],
    languageOptions: { globals: { soinsu_charset_tables: 'readonly' } },
  },
  {
    files: ['web/node_main.js', 'web/node_terminal.js', 'web/node_wasm.js', 'web/node_command.js'],
    languageOptions: { globals: { ...node, ...emscripten } },
  },
  {
    // node_terminal.js, put after it, gives it the locale as the host reads it.
    files: ['web/node_main.js'],
    languageOptions: { globals: { host_locale_env: 'readonly' } },
  },
];
