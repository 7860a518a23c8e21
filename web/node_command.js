// Run by node as a command (node soinsu.js ...), the program starts at
// once; loaded by a page, or required, it waits to be made.
if (typeof module === 'object' && typeof require === 'function' && require.main === module) {
  createSoinsu();
}
