// The locale the program is told, which says what its terminal reads, in
// place of emscripten's own made-up one (the browser's language, UTF-8).
// A page's terminal reads Shift_JIS, which the page decodes itself; under
// node, the process's own locale holds, as it would natively, as the host
// reads it (host_locale_env, node_terminal.js's).
Module['preRun'] = [function () {
  var page = Boolean(Module['soinsuInput']);
  // What the program reads of the locale: for the terminal, and for the
  // language of its messages (command_line.cpp), which a test holds to
  // the program's own tables.
  ['LANGUAGE', 'LC_ALL', 'LC_CTYPE', 'LC_MESSAGES', 'LANG'].forEach(function (name) {
    ENV[name] = page || typeof process !== 'object' ? undefined : host_locale_env[name]; // undefined unsets it
  });
  if (page) {
    ENV['LC_ALL'] = 'ja_JP.SJIS';
  }
}];

// Under node with no page around it, the program runs as a command: its
// arguments from the command line, its status the process's.
if (typeof process === 'object' && typeof process.versions === 'object' && process.versions.node &&
    !Module['soinsuInput']) {
  Module['onRuntimeInitialized'] = function () {
    var args = ['soinsu'].concat(process.argv.slice(2));
    var argv = Module['_malloc'](4 * (args.length + 1));
    args.forEach(function (arg, i) {
      var size = lengthBytesUTF8(arg) + 1;
      var text = Module['_malloc'](size);
      stringToUTF8(arg, text, size);
      HEAPU32[(argv >> 2) + i] = text;
    });
    HEAPU32[(argv >> 2) + args.length] = 0;
    Promise.resolve(Module['ccall']('main', 'number', ['number', 'number'], [args.length, argv], {async: true}))
        .then(function (status) {
          var finish = function () {
            process.exitCode = status;
            process.stdin.destroy();
          };
          if (Module['soinsuTerminal']) {
            Module['soinsuTerminal'].end(finish); // the terminal put back while it is still there
          } else {
            finish();
          }
        });
  };
}
