// The Chinese and Japanese character sets that the C library of this
// build cannot write as glibc's iconv writes them natively: GB18030, GBK
// and GB2312, which it cannot write at all, and ISO-2022-JP, which it
// writes with an escape before every character. The table of each is the
// host's own decoder (TextDecoder, in node and in every browser) read
// backwards, once, when the terminal's character set asks for it; a text
// converts only when every character of it does, as with iconv natively.
mergeInto(LibraryManager.library, {
  $legacyCharsets: {
    tables: {},

    // The decoder's name and the bytes of each code for the set named as
    // the C library names it, or null for a set not written here.
    kind: function (charset) {
      var name = charset.toUpperCase().replace(/[-_]/g, '');
      if (name === 'GB18030') return 'gb18030';
      if (name === 'GBK' || name === 'CP936') return 'gbk';
      if (name === 'GB2312' || name === 'EUCCN') return 'gb2312';
      if (name === 'ISO2022JP' || name === 'CSISO2022JP') return 'iso-2022-jp';
      return null;
    },

    // Code point to bytes, for the codes of kind: GB2312's are those of GBK
    // with both bytes from 0xA1; GB18030 adds four-byte codes for the rest
    // of Unicode; ISO-2022-JP's are JIS X 0208's own rows (1 to 8 and 16
    // to 84), each read between the escapes that select it.
    table: function (kind) {
      if (legacyCharsets.tables[kind]) {
        return legacyCharsets.tables[kind];
      }
      var table = new Map();
      var jis = kind === 'iso-2022-jp';
      var decoder = new TextDecoder(jis ? 'iso-2022-jp' : kind === 'gb2312' ? 'gbk' : kind, {fatal: true});
      var lead = jis ? [0x21, 0x7e] : kind === 'gb2312' ? [0xa1, 0xfe] : [0x81, 0xfe];
      var trail = jis ? [0x21, 0x7e] : kind === 'gb2312' ? [0xa1, 0xfe] : [0x40, 0xfe];
      for (var first = lead[0]; first <= lead[1]; first++) {
        if (jis && ((first > 0x28 && first < 0x30) || first > 0x74)) continue;
        for (var second = trail[0]; second <= trail[1]; second++) {
          if (!jis && second === 0x7f) continue;
          var bytes = jis ? [0x1b, 0x24, 0x42, first, second, 0x1b, 0x28, 0x42] : [first, second];
          var text;
          try {
            text = decoder.decode(new Uint8Array(bytes));
          } catch (error) {
            continue; // no character has this code
          }
          var code = text.codePointAt(0);
          if (text.length === 1 && !table.has(code)) {
            table.set(code, [first, second]);
          }
        }
      }
      if (kind === 'gb18030') {
        // The four-byte codes of the Basic Multilingual Plane, 0x81308130
        // to 0x8431A439, read the same way; those past it follow in order
        // from 0x90308130, and are worked out in encode.
        for (var a = 0x81; a <= 0x84; a++) {
          for (var b = 0x30; b <= 0x39; b++) {
            for (var c = 0x81; c <= 0xfe; c++) {
              for (var d = 0x30; d <= 0x39; d++) {
                var four = [a, b, c, d];
                var got;
                try {
                  got = decoder.decode(new Uint8Array(four));
                } catch (error) {
                  continue;
                }
                if (got.length === 1 && !table.has(got.charCodeAt(0))) {
                  table.set(got.charCodeAt(0), four);
                }
              }
            }
          }
        }
      }
      legacyCharsets.tables[kind] = table;
      return table;
    },

    // The bytes of text in kind, or null when a character has none. ASCII
    // stands for itself; ISO-2022-JP shifts to JIS X 0208 before a run of
    // its characters and back to ASCII after it, as glibc does.
    encode: function (kind, text) {
      var table = legacyCharsets.table(kind);
      var out = [];
      var shifted = false;
      for (var character of text) {
        var code = character.codePointAt(0);
        var bytes = code < 0x80 ? [code] : table.get(code);
        if (!bytes && kind === 'gb18030' && code >= 0x10000) {
          var n = code - 0x10000;
          bytes = [0x90 + Math.floor(n / 12600), 0x30 + Math.floor(n / 1260) % 10, 0x81 + Math.floor(n / 10) % 126,
            0x30 + n % 10];
        }
        if (!bytes) {
          return null;
        }
        if (kind === 'iso-2022-jp' && shifted !== (code >= 0x80)) {
          shifted = code >= 0x80;
          out.push.apply(out, shifted ? [0x1b, 0x24, 0x42] : [0x1b, 0x28, 0x42]);
        }
        out.push.apply(out, bytes);
      }
      if (shifted) {
        out.push(0x1b, 0x28, 0x42);
      }
      return out;
    },
  },

  // Whether charset is written here rather than by the C library.
  soinsu_script_writes__deps: ['$legacyCharsets'],
  soinsu_script_writes: function (charset) {
    return legacyCharsets.kind(UTF8ToString(charset)) !== null ? 1 : 0;
  },

  // Converts length bytes of UTF-8 at text into charset at out, which
  // holds size bytes; returns the bytes written, or -1 when a character
  // has no code there or the bytes do not fit.
  soinsu_script_convert__deps: ['$legacyCharsets'],
  soinsu_script_convert: function (charset, text, length, out, size) {
    var kind = legacyCharsets.kind(UTF8ToString(charset));
    var decoded = new TextDecoder('utf-8').decode(HEAPU8.subarray(text, text + length));
    var bytes = kind === null ? null : legacyCharsets.encode(kind, decoded);
    if (bytes === null || bytes.length > size) {
      return -1;
    }
    HEAPU8.set(bytes, out);
    return bytes.length;
  },
});
