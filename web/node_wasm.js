// Under node, the wasm is read from the file beside the script: node's own
// fetch, which emscripten would otherwise use, takes no file path.
if (typeof process === 'object' && typeof process.versions === 'object' && process.versions.node) {
  Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
}
