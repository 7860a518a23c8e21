// Under node with no page around it, the program runs as a command: its
// arguments from the command line, its status the process's.
if (typeof process === 'object' && typeof process.versions === 'object' && process.versions.node &&
    !Module['soinsuInput']) {
  // The locale comes from the process, as it would natively, not from
  // emscripten's own made-up environment.
  Module['preRun'] = [function () {
    ['LANGUAGE', 'LC_ALL', 'LC_CTYPE', 'LC_MESSAGES', 'LANG'].forEach(function (name) {
      if (process.env[name] === undefined) {
        delete ENV[name];
      } else {
        ENV[name] = process.env[name];
      }
    });
  }];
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
          process.exitCode = status;
          process.stdin.destroy();
        });
  };
}
