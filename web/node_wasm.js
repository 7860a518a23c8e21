// Under node, the wasm is read from the file beside the script: node's own
// fetch, which emscripten would otherwise use, takes no file path.
// A build that carries its wasm inside the script (SINGLE_FILE) has none.
if (typeof process === 'object' && typeof process.versions === 'object' && process.versions.node &&
    require('fs').existsSync(__filename.replace(/\.js$/, '.wasm'))) {
  Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
}
