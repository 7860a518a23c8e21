// The program's way to the Chinese and Japanese character sets that its C
// library cannot write as glibc's iconv does (web/charsets.js, over the
// build host's own tables): the sets that script names, by every name
// iconv takes for them, are written by it, not by the C library.
mergeInto(LibraryManager.library, {
  // Whether charset is written here rather than by the C library.
  soinsu_script_writes: function (charset) {
    return soinsu_charsets.encoder(UTF8ToString(charset)) !== null ? 1 : 0;
  },

  // Converts length bytes of UTF-8 at text into charset at out, which
  // holds size bytes; returns the bytes written, or -1 when a character
  // has no code there or the bytes do not fit.
  soinsu_script_convert: function (charset, text, length, out, size) {
    var encoder = soinsu_charsets.encoder(UTF8ToString(charset));
    var bytes = null;
    try {
      bytes = encoder.encode(new TextDecoder('utf-8', {fatal: true}).decode(HEAPU8.subarray(text, text + length)));
    } catch (error) {
      // not UTF-8, which iconv refuses too, or a set not written here
    }
    if (bytes === null || bytes.length > size) {
      return -1;
    }
    HEAPU8.set(bytes, out);
    return bytes.length;
  },
});
