// Typed lines under node at a terminal: when standard input and output
// are both terminals and the locale reads UTF-8, the page's own line
// editor (line_editor.js, whose exports the build hands over as
// line_editor) reads them, with the terminal in raw mode, as
// libedit reads them natively. The bytes typed reach the program as a
// pipe carries them: UTF-8 is decoded for the editor, a byte that does not
// decode travels as U+DC80 to U+DCFF, and each comes back as it came.
// Ctrl-C ends the program by SIGINT and Ctrl-Z stops it, the terminal put
// back first; so does every signal that ends it, and every way out.
// The rule for the terminal's locale, as the program has it natively, in
// tables a test holds to terminal_locale.cpp's: the variables that name
// the locale, the first set and not empty; the names of no locale at all,
// which read UTF-8 unless LC_ALL gives them; and UTF-8's names, which the
// character set after the name's dot (up to an @) is one of, ignoring case
// and the - and _ between.
var LOCALE_VARIABLES = ['LC_ALL', 'LC_CTYPE', 'LANG'];
var PLAIN_LOCALES = ['C', 'POSIX'];
var UTF8_NAMES = ['UTF-8', 'UTF8'];

// Returns whether the terminal reads UTF-8, by the locale env names.
var reads_utf8 = function (env) {
  var variable = LOCALE_VARIABLES.filter(function (name) { return env[name]; })[0];
  var name = variable ? env[variable] : '';
  if (name === '' || (PLAIN_LOCALES.indexOf(name) >= 0 && variable !== 'LC_ALL')) {
    return true;
  }
  var dot = name.indexOf('.');
  var bare = function (text) { return text.replace(/[-_]/g, '').toUpperCase(); };
  var charset = dot < 0 ? '' : bare(name.slice(dot + 1).split('@')[0]);
  return UTF8_NAMES.some(function (utf8) { return bare(utf8) === charset; });
};

// The terminal's raw mode, set and put back through node, which keeps
// its own record of it; a terminal that is gone has nothing to put back.
function raw_mode() {
  var on = false;
  var set = function (wanted) {
    if (on !== wanted) {
      try {
        process.stdin.setRawMode(wanted);
        on = wanted;
      } catch {
        // a terminal that is gone
      }
    }
  };
  return {
    set: set,
    is_on: function () { return on; },
    put_back: function () { set(false); },
    // After a stop from outside (SIGSTOP, a SIGTSTP sent) the shell has
    // set its own modes, which neither this record nor libuv's can know:
    // the modes are put back and set raw again.
    take_again: function () {
      if (on) {
        set(false);
      }
      set(true);
    },
  };
}

// A terminal that hung up fails every setting of its modes, and node's own
// put-back at exit would abort on it: its descriptors are closed first, so
// that node finds nothing of it to put back.
function let_go_if_hung_up() {
  if (!require('tty').isatty(0)) {
    [0, 1, 2].forEach(function (fd) {
      try {
        require('fs').closeSync(fd);
      } catch {
        // closed already
      }
    });
  }
}

// The signals whose default action ends the process, which the program
// catches natively (ending_signals and fault_signals in
// terminal_signals.cpp, which a test holds this list to), but those node
// keeps for itself: SIGPIPE, which it ignores (a vanished reader is a
// failed write, status 141), and SIGUSR1, which starts its inspector; nor
// can node name the real-time signals. SIGKILL and SIGSTOP no process
// catches, and SIGXFSZ the program leaves to fail the write. A signal
// this host lacks is left out where they are caught.
var ENDING_SIGNALS = [
  'SIGHUP', 'SIGINT', 'SIGQUIT', 'SIGTERM', 'SIGUSR2', 'SIGALRM', 'SIGVTALRM', 'SIGPROF', 'SIGXCPU', 'SIGIO',
  'SIGPWR', 'SIGSTKFLT', 'SIGEMT', 'SIGLOST',
  'SIGSEGV', 'SIGBUS', 'SIGFPE', 'SIGILL', 'SIGABRT', 'SIGSYS', 'SIGTRAP',
];

// How long a hung-up terminal's SIGHUP is waited for, as natively
// (hang_up_grace in terminal_signals.cpp): the shell sends it a moment
// after the reads end.
var HANG_UP_GRACE_MS = 1000;

// Calls end_by(signal) for every signal of ENDING_SIGNALS that this host has.
function catch_ending_signals(end_by) {
  var signals = require('os').constants.signals;
  ENDING_SIGNALS.forEach(function (signal) {
    if (signal in signals) {
      process.on(signal, function () { end_by(signal); });
    }
  });
}

// The line editor on node's own terminal, its screen standard output.
function terminal_editor(on_interrupt) {
  var fs = require('fs');
  return new line_editor.LineEditor({
    screen: {
      write: function (text) {
        try {
          fs.writeSync(1, text);
        } catch {
          // the program's own next write says why
        }
      },
      behind: function () { return false; },
      caught_up: function () { return Promise.resolve(); },
      columns: function () { return process.stdout.columns || 80; },
    },
    has_character: function () { return true; },
    on_interrupt: on_interrupt,
  });
}

// Returns what stops the program for Ctrl-Z or a SIGTSTP sent from
// outside: the terminal put back first, then the stop's own default
// action, for which the handler steps aside; here again on going on,
// whose SIGCONT draws the line again, or at once when the kernel
// discarded the stop, which drew nothing, the raw mode is taken back if
// it was on.
function stopper(raw) {
  var stop = function () {
    var editing = raw.is_on();
    raw.put_back();
    process.removeListener('SIGTSTP', stop);
    process.kill(process.pid, 'SIGTSTP');
    process.on('SIGTSTP', stop);
    if (editing) {
      raw.set(true);
    }
  };
  return stop;
}

// Hands what is typed to the editor, a key at a time, however many come
// in one read, as libedit takes them; Ctrl-Z stops the program, and what
// came with it is kept. In raw mode the reads end only when the terminal
// hangs up (a closed window): hung_up() is called then.
function take_typed_keys(editor, stop, hung_up) {
  var decode = line_editor.terminal_decoder();
  process.stdin.on('data', function (chunk) {
    var text = decode(chunk);
    if (text.indexOf('\x1a') >= 0) {
      text = text.split('\x1a').join('');
      stop();
    }
    line_editor.keys_in(text).forEach(function (key) { editor.take(key); });
  });
  process.stdin.on('end', hung_up);
  process.stdin.on('error', hung_up);
}

// The program's reader of typed lines at node's terminal.
function node_terminal() {
  var raw = raw_mode();
  var end_by = function (signal) {
    raw.put_back();
    let_go_if_hung_up();
    process.removeAllListeners(signal);
    process.kill(process.pid, signal);
  };
  var editor = terminal_editor(function () {
    editor.abandon();
    end_by('SIGINT');
  });
  process.on('exit', function () {
    raw.put_back();
    let_go_if_hung_up();
  });
  catch_ending_signals(end_by);
  var stop = stopper(raw);
  process.on('SIGTSTP', stop);
  process.on('SIGCONT', function () {
    raw.take_again();
    editor.redraw();
  });
  process.stdout.on('resize', function () { editor.resized(); });

  var started = false;
  var hung_up = false;
  var read_failed = false;
  var answer = null; // what the waiting read resolves with
  // A closed window's SIGHUP, which the shell sends a moment after the
  // reads end, ends the program when it comes in time; else the read
  // fails, as natively.
  var hang_up = function () {
    if (!hung_up) {
      hung_up = true;
      setTimeout(function () {
        read_failed = true;
        if (answer !== null) {
          answer({error: 'EIO'});
        }
      }, HANG_UP_GRACE_MS);
    }
  };
  return {
    // Resolves to the next typed line as bytes, to null at the end, or to
    // {error: code} when the terminal's read failed.
    read: function () {
      if (!started) {
        started = true;
        take_typed_keys(editor, stop, hang_up);
      }
      if (read_failed) {
        return Promise.resolve({error: 'EIO'});
      }
      raw.set(true);
      return new Promise(function (resolve) {
        answer = resolve;
        editor.read().then(function (line) {
          answer = null;
          if (line === null) {
            resolve(null);
            return;
          }
          var bytes = line_editor.typed_bytes(line);
          var out = new Uint8Array(bytes.length + 1);
          out.set(bytes);
          out[bytes.length] = 0x0a; // and its line feed
          resolve(out);
        });
      });
    },
    // Notes what the program wrote to the terminal, where the line starts.
    noted: function (bytes) {
      editor.noted(Buffer.from(bytes).toString('utf8'));
    },
  };
}

if (typeof process === 'object' && typeof process.versions === 'object' && process.versions.node &&
    !Module['soinsuInput'] && require('tty').isatty(0) && require('tty').isatty(1) &&
    typeof process.stdin.setRawMode === 'function' && reads_utf8(process.env)) {
  Module['soinsuTerminal'] = node_terminal();
}
