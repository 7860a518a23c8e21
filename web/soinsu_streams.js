// The program's standard streams in a browser or under node, replacing
// emscripten's own: a read of stream 0 waits, without blocking the event
// loop (ASYNCIFY), for the next bytes of input; a write to stream 1 or 2
// hands its bytes over untouched, where emscripten's streams would decode
// them as UTF-8. A page gives Module.soinsuInput, which resolves to the
// next bytes or to null at the end of the input, and Module.soinsuOutput,
// which takes a stream number and bytes; under node, without them, the
// process's own standard streams are used, and their failures are the
// program's to report, as natively: a failed read or write returns its
// errno (a standard input opened for writing alone, as under nohup, is
// EBADF), a vanished reader ends the process with 141 as SIGPIPE would
// (node ignores SIGPIPE, so it is an exit with that status), a full pipe
// is waited on, ever more rarely while it stays full, and a directory is a
// read error. A closed stream cannot be told: node opens /dev/null in its
// place before any script runs.
mergeInto(LibraryManager.library, {
  $soinsuStreams__deps: ['$ERRNO_CODES'],
  $soinsuStreams: {
    left: null, // bytes of input read ahead and not yet handed over
    queue: [],
    waiter: null,
    ended: false,
    failed: null, // the errno of a failed read of node's standard input
    started: false,
    directory: null, // whether node's standard input is a directory, once asked

    // Resolves to the next bytes of input, or to null at its end.
    next: function () {
      if (Module['soinsuInput']) {
        return Module['soinsuInput']();
      }
      if (Module['soinsuTerminal']) {
        // node at a terminal: its line editor
        return Module['soinsuTerminal'].read().then(function (got) {
          return got && got.error ? { failed: ERRNO_CODES[got.error] || {{{ cDefine('EIO') }}} } : got;
        });
      }
      var streams = soinsuStreams;
      if (!streams.started) {
        streams.started = true;
        process.stdin.on('data', function (chunk) {
          streams.queue.push(new Uint8Array(chunk));
          if (streams.waiter) {
            var wake = streams.waiter;
            streams.waiter = null;
            wake();
          }
        });
        var stop = function () {
          streams.ended = true;
          if (streams.waiter) {
            var wake = streams.waiter;
            streams.waiter = null;
            wake();
          }
        };
        process.stdin.on('end', stop);
        process.stdin.on('error', function (error) {
          streams.failed = ERRNO_CODES[error.code] || {{{ cDefine('EIO') }}};
          stop();
        });
      }
      return new Promise(function (resolve) {
        var give = function () {
          if (streams.queue.length) {
            resolve(streams.queue.shift());
          } else if (streams.failed !== null) {
            resolve({ failed: streams.failed });
          } else if (streams.ended) {
            resolve(null);
          } else {
            streams.waiter = give;
          }
        };
        give();
      });
    },

    // Writes bytes to stream fd; returns how many went, or the error when
    // none did.
    write: function (fd, bytes) {
      if (Module['soinsuOutput']) {
        Module['soinsuOutput'](fd, bytes);
        return { written: bytes.length };
      }
      if (fd === 1 && Module['soinsuTerminal']) {
        Module['soinsuTerminal'].noted(bytes);
      }
      var fs = require('fs');
      var at = 0;
      var waits = 0;
      while (at < bytes.length) {
        try {
          at += fs.writeSync(fd, bytes, at, bytes.length - at);
          waits = 0;
        } catch (error) {
          if (error.code === 'EAGAIN') {
            soinsuStreams.pause(waits++); // a full pipe: wait for the reader, without spinning
          } else if (error.code === 'EPIPE') {
            process.exit(141);
          } else if (at > 0) {
            break; // the error comes again with the next write
          } else {
            return { error: ERRNO_CODES[error.code] || {{{ cDefine('EIO') }}} };
          }
        }
      }
      return { written: at };
    },

    // Waits before the next try at a full pipe: node cannot wait for a
    // descriptor to be writable, so the waits grow from 1 ms to 100 ms
    // while the pipe stays full.
    pause: function (waits) {
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, Math.min(100, 1 << Math.min(waits, 7)));
    },

  },

  // A page's streams are its terminal; under node, the process's own
  // streams say whether they are terminals.
  fd_fdstat_get: function (fd, pbuf) {
    var terminal = Module['soinsuInput'] ? fd <= 2 : require('tty').isatty(fd);
    HEAP8[pbuf] = terminal ? 2 : 4; // a character device, or a regular file
    HEAP16[(pbuf + 2) >> 1] = 0; // no flags
    HEAPU32[(pbuf + 8) >> 2] = 0xFFFFFFFF; // every right
    HEAPU32[(pbuf + 12) >> 2] = 0xFFFFFFFF;
    HEAPU32[(pbuf + 16) >> 2] = 0xFFFFFFFF;
    HEAPU32[(pbuf + 20) >> 2] = 0xFFFFFFFF;
    return 0;
  },

  fd_read__deps: ['$soinsuStreams', '$ERRNO_CODES'],
  fd_read: function (fd, iov, iovcnt, pnum) {
    if (fd !== 0) {
      return {{{ cDefine('EBADF') }}}; // the program reads nothing else
    }
    if (!Module['soinsuInput']) {
      if (soinsuStreams.directory === null) {
        soinsuStreams.directory = require('fs').fstatSync(0).isDirectory();
      }
      if (soinsuStreams.directory) {
        return {{{ cDefine('EISDIR') }}}; // node would take it for an empty input
      }
    }
    return Asyncify.handleSleep(function (wakeUp) {
      var fill = function (bytes) {
        var count = 0;
        for (var i = 0; i < iovcnt && bytes && count < bytes.length; i++) {
          var base = HEAPU32[(iov + i * 8) >> 2];
          var length = HEAPU32[(iov + i * 8 + 4) >> 2];
          var piece = bytes.subarray(count, count + length);
          HEAPU8.set(piece, base);
          count += piece.length;
        }
        soinsuStreams.left = bytes && count < bytes.length ? bytes.subarray(count) : null;
        HEAPU32[pnum >> 2] = count;
        wakeUp(0);
      };
      if (soinsuStreams.left) {
        fill(soinsuStreams.left);
      } else {
        soinsuStreams.next().then(function (bytes) {
          if (bytes && bytes.failed) {
            wakeUp(bytes.failed);
          } else {
            fill(bytes && bytes.length ? bytes : null);
          }
        });
      }
    });
  },

  fd_write__deps: ['$soinsuStreams', '$ERRNO_CODES'],
  fd_write: function (fd, iov, iovcnt, pnum) {
    var total = 0;
    for (var i = 0; i < iovcnt; i++) {
      total += HEAPU32[(iov + i * 8 + 4) >> 2];
    }
    var bytes = new Uint8Array(total);
    for (var i = 0, at = 0; i < iovcnt; i++) {
      var base = HEAPU32[(iov + i * 8) >> 2];
      var length = HEAPU32[(iov + i * 8 + 4) >> 2];
      bytes.set(HEAPU8.subarray(base, base + length), at);
      at += length;
    }
    var result = soinsuStreams.write(fd, bytes);
    if (result.error) {
      return result.error;
    }
    HEAPU32[pnum >> 2] = result.written;
    return 0;
  },
});
