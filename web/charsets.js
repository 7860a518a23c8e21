// The Chinese and Japanese character sets as glibc's iconv writes them,
// for the program under node and for the page, from the tables that
// web/charset_tables.py reads off glibc's iconv into web/charset_tables.js
// (soinsu_charset_tables, which the build puts before this script). A
// text converts only when every character of it does, as with iconv
// natively; a set that shifts between designations (ISO-2022-JP) keeps the
// one in force while the next character has a code in it, else escapes
// to the first that has one, and ends back in the initial one.
// eslint-disable-next-line no-unused-vars -- the program's library and the page use it
var soinsu_charsets = (function (tables) {
  var BASE64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  var DESIGNATION = 0x100000000; // a code's number is its designation times this, and its bytes
  var loaded = {};

  // The numbers of a runs text: base 64, five bits a digit, the lowest
  // first, a sixth bit on every digit but a number's last.
  var numbers_of = function (text) {
    var numbers = [];
    var number = 0;
    var scale = 1;
    for (var at = 0; at < text.length; at++) {
      var digit = BASE64.indexOf(text[at]);
      number += (digit & 31) * scale;
      scale *= 32;
      if (digit < 32) {
        numbers.push(number);
        number = 0;
        scale = 1;
      }
    }
    return numbers;
  };
  // A step of a runs text: 2n for n, 2n - 1 for -n.
  var signed_of = function (number) {
    return number % 2 === 0 ? number / 2 : -(number + 1) / 2;
  };

  // Calls each(number, code point) for every pair of a runs text.
  var each_pair = function (text, each) {
    var numbers = numbers_of(text);
    var number_end = 0;
    var cp_end = 0;
    for (var at = 0; at + 2 < numbers.length; at += 3) {
      var number = number_end + signed_of(numbers[at]);
      var cp = cp_end + signed_of(numbers[at + 1]);
      var length = numbers[at + 2] + 1;
      for (var i = 0; i < length; i++) {
        each(number + i, cp + i);
      }
      number_end = number + length;
      cp_end = cp + length;
    }
  };

  // The set's codes: for each code point, the numbers of its codes, the
  // first designation's first.
  var codes_of = function (name) {
    if (loaded[name]) {
      return loaded[name];
    }
    var set = tables.sets[name];
    var pairs = new Map();
    var key = function (number, cp) { return number + ':' + cp; };
    if (set.base) {
      codes_of(set.base).forEach(function (numbers, cp) {
        numbers.forEach(function (number) { pairs.set(key(number, cp), [number, cp]); });
      });
      each_pair(set.removed, function (number, cp) { pairs.delete(key(number, cp)); });
    }
    each_pair(set.runs, function (number, cp) { pairs.set(key(number, cp), [number, cp]); });
    var codes = new Map();
    Array.from(pairs.values()).sort(function (a, b) { return a[0] - b[0]; }).forEach(function (pair) {
      var numbers = codes.get(pair[1]);
      if (numbers) {
        numbers.push(pair[0]); // in order, as the pairs are
      } else {
        codes.set(pair[1], [pair[0]]);
      }
    });
    loaded[name] = codes;
    return codes;
  };

  // Appends the bytes of a code's number, without its designation.
  var put_code = function (number, out) {
    var value = number % DESIGNATION;
    var bytes = [];
    do {
      bytes.unshift(value % 256);
      value = Math.floor(value / 256);
    } while (value > 0);
    out.push.apply(out, bytes);
  };
  var put_hex = function (hex, out) {
    for (var at = 0; at < hex.length; at += 2) {
      out.push(parseInt(hex.slice(at, at + 2), 16));
    }
  };

  // Past the first plane: GB18030's four bytes in order from its code
  // of U+10000, or nothing for a character the set drops; false when the
  // set has no code for it.
  var put_beyond = function (beyond, cp, out) {
    if (beyond && beyond.ordered) {
      var n = cp - 0x10000;
      out.push(Math.floor(beyond.ordered / 0x1000000) + Math.floor(n / 12600), 0x30 + Math.floor(n / 1260) % 10,
        0x81 + Math.floor(n / 10) % 126, 0x30 + n % 10);
      return true;
    }
    return Boolean(beyond && beyond.dropped && cp >= beyond.dropped[0] && cp <= beyond.dropped[1]);
  };

  // The encoder of the set named, as iconv names it (case aside), or null.
  var encoder = function (charset) {
    var name = tables.names[String(charset).toUpperCase()];
    if (!name) {
      return null;
    }
    var set = tables.sets[name];
    // The bytes of text, or null when a character has none.
    var encode = function (text) {
      var codes = codes_of(name);
      var out = [];
      var designation = 0;
      for (var character of text) {
        var cp = character.codePointAt(0);
        var numbers = codes.get(cp);
        if (!numbers) {
          if (cp < 0x10000 || !put_beyond(set.beyond, cp, out)) {
            return null;
          }
          continue;
        }
        var number = numbers.find(function (each) {
          return Math.floor(each / DESIGNATION) === designation;
        });
        if (number === undefined) {
          number = numbers[0];
          designation = Math.floor(number / DESIGNATION);
          put_hex(set.escapes[designation], out);
        }
        put_code(number, out);
      }
      if (designation !== 0) {
        put_hex(set.escapes[0], out);
      }
      return out;
    };
    return {
      encode: encode,
      // Whether the set has a code for the character.
      has: function (character) { return encode(character) !== null; },
    };
  };

  return { encoder: encoder };
})(soinsu_charset_tables);
