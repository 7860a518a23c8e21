// The locale variables as the host's C library reads them, under node: a
// locale named without its character set (ja_JP, japanese, zh_CN) has the
// one the host defines for it, which the program's own C library cannot
// know, so the host is asked (locale charmap), as the native program asks
// its C library, and the name is told with it (ja_JP.EUC-JP). A locale
// the host lacks keeps its name as it is.
var host_locale_env = (function () {
  if (typeof process !== 'object' || typeof process.versions !== 'object' || !process.versions.node) {
    return {};
  }
  var env = process.env;
  var variable = ['LC_ALL', 'LC_CTYPE', 'LANG'].filter(function (name) { return env[name]; })[0];
  var name = variable ? env[variable] : '';
  if (name === '' || name.indexOf('.') >= 0 || name === 'C' || name === 'POSIX') {
    return env;
  }
  var asked = require('child_process').spawnSync('locale', ['charmap'], {env: env, encoding: 'utf8'});
  var charset = asked.status === 0 && asked.stderr === '' && asked.stdout ? asked.stdout.trim() : '';
  if (charset === '') {
    return env;
  }
  var told = Object.assign({}, env);
  var at = name.indexOf('@');
  told[variable] = at < 0 ? name + '.' + charset : name.slice(0, at) + '.' + charset + name.slice(at);
  return told;
})();

// The locale the program is told, which says what its terminal reads, in
// place of emscripten's own made-up one (the browser's language, UTF-8).
// A page's terminal reads Shift_JIS, which the page decodes itself; under
// node, the process's own locale holds, as it would natively.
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
