// Typed lines under node at a terminal: when standard input and output
// are both terminals and the locale reads UTF-8, the page's own line
// editor (line_editor.js, whose exports the build hands over as
// line_editor) reads them, with the terminal in raw mode, as
// libedit reads them natively. The bytes typed reach the program as a
// pipe carries them: UTF-8 is decoded for the editor, a byte that does not
// decode travels as U+DC80 to U+DCFF, and each comes back as it came.
// Ctrl-C ends the program by SIGINT and Ctrl-Z stops it, the terminal put
// back first; so does every signal that ends it, and every way out.
//
// The native reader's rules (src/terminal_signals.hpp), as node keeps them:
//  1. A handler only records its signal: node's own handler (libuv's)
//     records it, and node calls the listeners here from its event loop,
//     outside any system call; so each acts at once, in on_signal.
//  2. Every way out of a wait for a key acts on the record first: node
//     calls the listeners before it reads a key. At the program's end the
//     terminal is put back, the loop waits a moment (END_WAIT_MS), and
//     each signal's default action is put back in a turn of the loop of
//     its own, after the loop has looked for events and handed on what
//     came (end): what comes after has its default action, the terminal
//     as found. A signal that comes between that look and its own default
//     action put back is lost, and node ends with the program's status:
//     node gives no way to block signals, nor to see one its loop has not
//     handed on; the terminal is as found all the same.
//  3. state.ours_in_force is set as soon as node has set the raw modes,
//     and cleared as soon as the found ones are back: node sets them within
//     the call, and no listener runs between the call and the record, for
//     node calls them from its event loop alone.
//  4. node cannot block SIGTTOU while it sets the terminal, nor retry
//     itself; libuv retries the setting on EINTR.
//  5. node puts every signal's default action back when it starts, so one
//     the parent left ignored (nohup's SIGHUP) is not ignored here.
//  6. The faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) are node's own: its
//     trap handler turns a fault of the WebAssembly program into an
//     exception, which ends the program with status 1 and the terminal
//     put back at node's exit, as for any error; a fault of node's own
//     code ends node. A listener for them here would take the fault from
//     node and leave it spinning in it, the terminal raw. So one sent
//     from outside is node's too: kill -SEGV ends it by SIGSEGV with the
//     terminal put back, by node's own handler of it; kill -BUS, -FPE or
//     -ILL ends it by that signal with the terminal as the program had
//     it, raw while a line is read, for node puts nothing back for them.
// The rule for the terminal's locale, as the program has it natively, in
// tables a test holds to terminal_locale.cpp's: the variables that name
// the locale, the first set and not empty; the names of no locale at all,
// which read UTF-8 unless LC_ALL gives them; and UTF-8's names, which the
// character set after the name's dot (up to an @) is one of, ignoring case
// and the - and _ between.
var LOCALE_VARIABLES = ['LC_ALL', 'LC_CTYPE', 'LANG'];
var PLAIN_LOCALES = ['C', 'POSIX'];
var UTF8_NAMES = ['UTF-8', 'UTF8'];

// Returns the variable of env that names the locale, and its name ('' for
// none).
var named_locale = function (env) {
  var variable = LOCALE_VARIABLES.filter(function (name) { return env[name]; })[0];
  return {variable: variable, name: variable ? env[variable] : ''};
};

// Returns whether the terminal reads UTF-8, by the locale env names.
var reads_utf8 = function (env) {
  var named = named_locale(env);
  var variable = named.variable;
  var name = named.name;
  if (name === '' || (PLAIN_LOCALES.indexOf(name) >= 0 && variable !== 'LC_ALL')) {
    return true;
  }
  var dot = name.indexOf('.');
  var bare = function (text) { return text.replace(/[-_]/g, '').toUpperCase(); };
  var charset = dot < 0 ? '' : bare(name.slice(dot + 1).split('@')[0]);
  return UTF8_NAMES.some(function (utf8) { return bare(utf8) === charset; });
};

// The locale variables as the host's C library reads them, under node: a
// locale named without its character set (ja_JP, japanese, zh_CN) has the
// one the host defines for it, which the program's own C library cannot
// know, so the host is asked (locale charmap), as the native program asks
// its C library, and the name is told with it (ja_JP.EUC-JP). A locale
// the host lacks keeps its name as it is. node_main.js tells the program
// these.
var host_locale_env = (function () {
  if (typeof process !== 'object' || typeof process.versions !== 'object' || !process.versions.node) {
    return {};
  }
  var env = process.env;
  var named = named_locale(env);
  var variable = named.variable;
  var name = named.name;
  if (name === '' || name.indexOf('.') >= 0 || PLAIN_LOCALES.indexOf(name) >= 0) {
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

// A terminal that hung up fails every setting of its modes, and node's own
// put-back at exit would abort on it: its descriptors are closed first, so
// that node finds nothing of it to put back.
function close_if_hung_up() {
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

// The signals caught here: those whose default action ends the process,
// which the program catches natively (ending_signals and fault_signals in
// terminal_signals.cpp, which a test holds this list to), but those node
// keeps for itself: SIGPIPE, which it ignores (a vanished reader is a
// failed write, status 141), SIGUSR1, which starts its inspector, and the
// faults of memory and arithmetic, SIGSEGV, SIGBUS, SIGFPE and SIGILL
// (rule 6); nor can node name the real-time signals. SIGKILL and SIGSTOP
// no process catches, and SIGXFSZ the program leaves to fail the write. A
// signal this host lacks is left out where they are caught.
var CAUGHT_SIGNALS = [
  'SIGHUP', 'SIGINT', 'SIGQUIT', 'SIGTERM', 'SIGUSR2', 'SIGALRM', 'SIGVTALRM', 'SIGPROF', 'SIGXCPU', 'SIGIO',
  'SIGPWR', 'SIGSTKFLT', 'SIGEMT', 'SIGLOST',
  'SIGABRT', 'SIGSYS', 'SIGTRAP',
];

// How long a hung-up terminal's SIGHUP is waited for, as natively
// (hang_up_grace in terminal_signals.cpp): the shell sends it a moment
// after the reads end.
var HANG_UP_GRACE_MS = 1000;

// How long the program's end first waits in the event loop, the terminal
// put back, before the default actions are put back: a signal that comes
// while the loop waits is handed on at once, so the moments just after the
// last line, when a user's Ctrl-C or a script's kill comes, are all kept.
var END_WAIT_MS = 50;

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

// The signals of CAUGHT_SIGNALS that this host has.
function caught_signals() {
  var signals = require('os').constants.signals;
  return CAUGHT_SIGNALS.filter(function (signal) { return signal in signals; });
}

// Hands what is typed to the editor, a key at a time, however many come
// in one read, as libedit takes them; Ctrl-Z stops the program where it
// came among them, after the keys before it, and what came after it is
// kept for when the program goes on. In raw mode the reads end only when
// the terminal hangs up (a closed window): on_hang_up() is called then.
function take_typed_keys(editor, stop, on_hang_up) {
  var decode = line_editor.terminal_decoder();
  process.stdin.on('data', function (chunk) {
    decode(chunk).split('\x1a').forEach(function (typed, at) {
      if (at > 0) {
        stop();
      }
      line_editor.keys_in(typed).forEach(function (key) { editor.take(key); });
    });
  });
  process.stdin.on('end', on_hang_up);
  process.stdin.on('error', on_hang_up);
}

// The program's reader of typed lines at node's terminal.
function node_terminal() {
  // What this layer knows of the terminal and of its own doings.
  var state = {
    ours_in_force: false, // the raw modes are set, through node, which keeps its own record of them
    started: false,       // the keys typed are taken
    hung_up: false,       // the reads of the terminal ended
    read_failed: false,   // and no SIGHUP came in time
    answer: null,         // what the waiting read resolves with
  };
  // Sets the raw modes or puts the found ones back; a terminal that is
  // gone has nothing to put back.
  var set_raw = function (wanted) {
    if (state.ours_in_force !== wanted) {
      try {
        process.stdin.setRawMode(wanted);
        state.ours_in_force = wanted;
      } catch {
        // a terminal that is gone
      }
    }
  };
  var put_back = function () { set_raw(false); };
  var listeners = {};
  var listen = function (signal, act) {
    listeners[signal] = act;
    process.on(signal, act);
  };
  // Gives the signal its default action again.
  var default_action_back = function (signal) {
    process.removeListener(signal, listeners[signal]);
    delete listeners[signal];
  };
  // Gives every signal listened to its default action again.
  var default_actions_back = function () { Object.keys(listeners).forEach(default_action_back); };
  // Ends the program by signal, the terminal put back first.
  var end_by = function (signal) {
    put_back();
    close_if_hung_up();
    default_actions_back();
    process.removeAllListeners(signal);
    process.kill(process.pid, signal);
  };
  var editor = terminal_editor(function () {
    editor.abandon();
    end_by('SIGINT');
  });
  // Ctrl-Z or a SIGTSTP sent from outside: the terminal put back first,
  // then the stop's own default action, for which the listener steps
  // aside; here again on going on, whose SIGCONT draws the line again, or
  // at once when the kernel discarded the stop, which drew nothing, the
  // raw modes are taken back if they were in force.
  var stop = function () {
    var editing = state.ours_in_force;
    put_back();
    process.removeListener('SIGTSTP', listeners.SIGTSTP);
    process.kill(process.pid, 'SIGTSTP');
    process.on('SIGTSTP', listeners.SIGTSTP);
    if (editing) {
      set_raw(true);
    }
  };
  // What each signal listened to does: every one acts here, at once.
  var on_signal = function (signal) {
    if (signal === 'SIGTSTP') {
      stop();
    } else if (signal === 'SIGCONT') {
      // After a stop from outside (SIGSTOP, a SIGTSTP sent) the shell has
      // set its own modes, which neither this record nor libuv's can
      // know: the modes are put back and set raw again.
      if (state.ours_in_force) {
        put_back();
        set_raw(true);
      }
      editor.redraw();
    } else {
      end_by(signal);
    }
  };
  caught_signals().concat(['SIGTSTP', 'SIGCONT']).forEach(function (signal) {
    listen(signal, function () { on_signal(signal); });
  });
  process.on('exit', function () {
    put_back();
    close_if_hung_up();
  });
  process.stdout.on('resize', function () { editor.resized(); });

  // A closed window's SIGHUP, which the shell sends a moment after the
  // reads end, ends the program when it comes in time; else the read
  // fails, as natively.
  var on_hang_up = function () {
    if (!state.hung_up) {
      state.hung_up = true;
      setTimeout(function () {
        state.read_failed = true;
        if (state.answer !== null) {
          state.answer({error: 'EIO'});
        }
      }, HANG_UP_GRACE_MS);
    }
  };
  return {
    // Resolves to the next typed line as bytes, to null at the end, or to
    // {error: code} when the terminal's read failed.
    read: function () {
      if (!state.started) {
        state.started = true;
        take_typed_keys(editor, stop, on_hang_up);
      }
      if (state.read_failed) {
        return Promise.resolve({error: 'EIO'});
      }
      set_raw(true);
      return new Promise(function (resolve) {
        state.answer = resolve;
        editor.read().then(function (line) {
          state.answer = null;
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
    // The program's end: the terminal put back, then a wait in the event
    // loop, which hands on every signal that comes meanwhile (each ends
    // the program by itself), and then the default actions back; then
    // finish().
    end: function (finish) {
      put_back();
      var signals = Object.keys(listeners);
      // Called from a timer or from setImmediate's own callback,
      // setImmediate's callback runs once the loop has looked for events
      // again: each signal's default action is put back only after a look
      // since the one before.
      var next = function () {
        if (signals.length === 0) {
          finish();
          return;
        }
        default_action_back(signals.shift());
        setImmediate(next);
      };
      setTimeout(function () { setImmediate(next); }, END_WAIT_MS);
    },
  };
}

if (typeof process === 'object' && typeof process.versions === 'object' && process.versions.node &&
    !Module['soinsuInput'] && require('tty').isatty(0) && require('tty').isatty(1) &&
    typeof process.stdin.setRawMode === 'function' && reads_utf8(host_locale_env)) {
  Module['soinsuTerminal'] = node_terminal();
}
