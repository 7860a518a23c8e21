// The web page in a real browser: Debian's chromium driven by
// puppeteer-core, the page served from a local static server and opened
// from file://. Typed queries must be answered as the native program
// answers them, with editing and recall; keys typed ahead and pastes of
// any size must all be answered, in order, as typed, and drawn as text,
// never run; ０, whether typed or composed by an input method, must end
// the session, the end be shown in both languages, and Enter start it
// again with the screen and history kept; Ctrl-C must end it with 130;
// the terminal must refit to its window, on a phone too; the Japanese must
// draw in the page's own font where the system has no CJK font; answers
// must reach the screen reader's live region; and no request may fail or
// go to another host, nor anything into localStorage.
//
// Usage: node page_test.js PAGE_DIR CHROMIUM [--packaged]   (NODE_PATH
// naming the page's node_modules, where puppeteer-core is). With
// --packaged, for a page unpacked from its zip, only what the packaging
// can break is tried: the font, and whole sessions from a server and from
// file://.

'use strict';

const assert = require('assert/strict');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [pageDir, chromium, packagedFlag] = process.argv.slice(2);
const packaged = packagedFlag === '--packaged';
const PROMPT = 'リターンキーを押してください';

// Returns the text on the terminal's screen, row by row.
function screenText(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll('.xterm-rows > div')].map((row) => row.textContent.replace(/\s+$/, '')).join('\n'));
}

async function waitForText(page, text, times = 1) {
  await page.waitForFunction(
    (wanted, count) => {
      const shown = [...document.querySelectorAll('.xterm-rows > div')].map((row) => row.textContent).join('\n');
      return shown.split(wanted).length - 1 >= count;
    },
    { timeout: 30000 },
    text,
    times,
  ).catch(async (error) => {
    throw new Error(`"${text}" x${times} never came: ${error.message}\nThe screen:\n${await screenText(page)}`);
  });
}

// Opens the page, tall enough to show a whole short session, and waits for
// the prompt; failed requests are gathered in page.failed. prepare(page)
// runs before the page is loaded.
async function open(browser, url, height = 2000, prepare = async () => {}) {
  const page = await browser.newPage();
  await prepare(page);
  page.failed = [];
  page.on('requestfailed', (request) => page.failed.push(request.url()));
  page.on('response', (response) => {
    if (response.status() >= 400) {
      page.failed.push(`${response.url()}: ${response.status()}`);
    }
  });
  await page.setViewport({ width: 1000, height });
  await page.goto(url);
  await waitForText(page, PROMPT);
  await page.click('#terminal');
  return page;
}

// Pastes text as a browser hands a paste to the terminal.
function paste(page, text) {
  return page.evaluate((pasted) => {
    const data = new DataTransfer();
    data.setData('text/plain', pasted);
    const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true });
    document.querySelector('.xterm-helper-textarea').dispatchEvent(event);
  }, text);
}

// Asserts that the texts are on the screen in this order.
async function assertInOrder(page, texts) {
  const screen = await screenText(page);
  let from = 0;
  for (const text of texts) {
    const place = screen.indexOf(text, from);
    assert.ok(place >= 0, `${JSON.stringify(texts)} not in this order, ${text} missing:\n${screen}`);
    from = place + text.length;
  }
}

function ended(page, status) {
  return page.waitForFunction((wanted) => document.body.dataset.exitStatus === wanted, { timeout: 30000 },
    String(status));
}

function restarted(page) {
  return page.waitForFunction(() => document.body.dataset.exitStatus === undefined, { timeout: 30000 });
}

// Commits text as an input method does, after a composition, waits for it
// to be drawn (as drawn), and then presses Enter unless told not to: xterm
// takes the composed text a moment after the commit, and a person's Enter
// comes later than that.
async function compose(page, text, { drawn = text, enter = true } = {}) {
  // The rows joined, for text that wraps.
  const joined = () => page.evaluate(() =>
    [...document.querySelectorAll('.xterm-rows > div')].map((row) => row.textContent.replace(/\s+$/, '')).join(''));
  const count = (await joined()).split(drawn).length - 1;
  const client = await page.createCDPSession();
  await client.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  await client.send('Input.insertText', { text });
  await client.detach();
  await page.waitForFunction((wanted, times) =>
    [...document.querySelectorAll('.xterm-rows > div')].map((row) => row.textContent.replace(/\s+$/, '')).join('')
      .split(wanted).length - 1 > times, { timeout: 30000 }, drawn, count);
  if (enter) {
    await page.keyboard.press('Enter');
  }
}

// Types keys (strings, or names of keys in brackets) and then Enter.
async function typeLine(page, ...keys) {
  for (const key of keys) {
    if (key.startsWith('[')) {
      await page.keyboard.press(key.slice(1, -1));
    } else {
      await page.keyboard.type(key);
    }
  }
  await page.keyboard.press('Enter');
}

// Serves the page's folder on 127.0.0.1; resolves to the server and its address.
function serve() {
  return new Promise((resolve, reject) => {
    const server = childProcess.spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '0'], {
      cwd: pageDir,
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    server.stdout.on('data', (chunk) => {
      const found = /port (\d+)/.exec(chunk.toString());
      if (found) {
        resolve({ server, origin: `http://127.0.0.1:${found[1]}` });
      }
    });
    server.on('error', reject);
  });
}

async function session(browser, url, origin) {
  const page = await browser.newPage();
  const requests = [];
  const failed = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('requestfailed', (request) => failed.push(request.url()));
  page.on('response', (response) => response.status() >= 400 && failed.push(response.url()));
  await page.setViewport({ width: 1000, height: 2000 });
  await page.goto(url);
  await waitForText(page, PROMPT);
  await page.click('#terminal');

  await typeLine(page, '360');
  await waitForText(page, '360 =2^3*3^2*5');
  await typeLine(page, '3', '[ArrowLeft]', '6');
  await waitForText(page, '63 =3^2*7');
  await typeLine(page, '1234', '[Backspace]', '[Backspace]');
  await waitForText(page, '12 =2^2*3');
  await typeLine(page, '[ArrowUp]');
  await waitForText(page, '12 =2^2*3', 2);
  await typeLine(page, '2147483647');
  await waitForText(page, '2147483647 =2147483647');

  // A full-width zero, as an input method commits it, ends the session.
  await compose(page, '０');
  await ended(page, 0);
  await waitForText(page, '終了ステータス 0');
  await waitForText(page, 'soinsu has ended (exit status 0). Press Enter to start it again.');
  assert.equal(await page.evaluate(() => localStorage.length), 0, 'something was kept in localStorage');

  // Enter starts it again, below the earlier answers; Up Up recalls the
  // number before the ０.
  await page.keyboard.press('Enter');
  await restarted(page);
  await waitForText(page, PROMPT, 6);
  await typeLine(page, '[ArrowUp]', '[ArrowUp]');
  await waitForText(page, '2147483647 =2147483647', 2);
  await assertInOrder(page, ['360 =2^3*3^2*5', '63 =3^2*7', '終了ステータス 0', '2147483647 =2147483647']);

  const english = await page.evaluate(() => [...document.querySelectorAll('[lang=en]')].map((e) => e.textContent));
  assert.ok(english.some((text) => text.includes('prime powers') && text.includes('ends it')),
    `no English use on the page: ${english}`);
  const foreign = requests.filter((address) => !address.startsWith(origin) && !address.startsWith('data:'));
  assert.deepEqual(foreign, [], 'the page asked another host');
  assert.deepEqual(failed, [], 'requests failed');
  await page.close();
}

// Keys typed back to back, before the program has answered the one before.
async function typedAhead(browser, url) {
  const page = await open(browser, url);
  await page.keyboard.type('12\r97\r360\r34\r56\r78\r');
  await waitForText(page, '78 =2*3*13');
  await assertInOrder(page, ['12 =2^2*3', '97 =97', '360 =2^3*3^2*5', '34 =2*17', '56 =2^3*7', '78 =2*3*13']);
  await page.close();
}

// An input method's composition, committed: ３６０ ends the session as
// typed ０ does, 360 is answered.
async function composed(browser, url) {
  const page = await open(browser, url);
  await compose(page, '360');
  await waitForText(page, '360 =2^3*3^2*5');
  await compose(page, '３６０');
  await ended(page, 0);
  await page.close();
}

// A paste of 2,000 lines, with a number typed during its answers at 100 ms
// a key; then one of 200,000 lines, and a number after it.
async function longPastes(browser, url) {
  const page = await open(browser, url, 800);
  await paste(page, '1\r'.repeat(2000));
  await page.keyboard.type('12345\r', { delay: 100 });
  await waitForText(page, '12345 =3*5*823');
  // The page keeps painting while the paste is answered: the longest gap
  // between two frames stays far from what a page that never gives the
  // browser back shows (seconds).
  await page.evaluate(() => {
    let last = performance.now();
    window.longestGap = 0;
    const frame = (now) => {
      window.longestGap = Math.max(window.longestGap, now - last);
      last = now;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  await paste(page, '5\r'.repeat(200000));
  await typeLine(page, '3');
  await page.waitForFunction(() => document.querySelector('.xterm-rows').textContent.includes('3 =3'),
    { timeout: 240000, polling: 200 });
  const gap = await page.evaluate(() => window.longestGap);
  assert.ok(gap < 1000, `the page painted nothing for ${Math.round(gap)} ms of the paste`);
  await page.close();
}

// Escape sequences pasted or typed are drawn as text: the answer to 12
// stays as it was, and the screen is not cleared.
async function escapesShown(browser, url) {
  const page = await open(browser, url);
  await paste(page, '12\r0\x1b[5A\x1b[1G\x1b[2K12 =2^2*5\x1b[5B\r');
  await ended(page, 0);
  await waitForText(page, '0^[[5A^[[1G^[[2K12 =2^2*5^[[5B');
  await assertInOrder(page, ['12 =2^2*3', '0^[[5A']);
  await page.keyboard.press('Enter');
  await restarted(page);
  await compose(page, '\u009b2J\u009b3J', { drawn: '\\x9b2J\\x9b3J', enter: false });
  await assertInOrder(page, ['12 =2^2*3', '0^[[5A', '\\x9b2J\\x9b3J']);
  await page.close();
}

// Editing a line that wraps, wide characters at the rows' ends included:
// the rows show the line as it stands, and nothing is left of it when it
// is emptied.
async function editsAcrossRows(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 500, height: 800 });
  await page.goto(url);
  await waitForText(page, PROMPT);
  await page.click('#terminal');
  const columns = Number(await page.evaluate(() => document.getElementById('terminal').dataset.columns));
  // Rows of the line being edited, which follows the last prompt, joined.
  const line = async () => {
    const screen = await screenText(page);
    return screen.slice(screen.lastIndexOf(PROMPT) + PROMPT.length).replace(/\n/g, '');
  };
  const wide = 'あ'.repeat(columns); // two rows and more, one cell left over on odd widths
  await compose(page, wide, { enter: false });
  await page.keyboard.press('Home');
  await page.keyboard.type('1');
  await page.keyboard.press('End');
  await page.keyboard.type('23');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Backspace');
  const wanted = `1${wide}3`;
  for (let tries = 0; (await line()) !== wanted; ++tries) {
    assert.ok(tries < 100, `the line shows ${await line()}, not ${wanted}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await page.keyboard.down('Control');
  await page.keyboard.press('u');
  await page.keyboard.up('Control');
  await typeLine(page, '97');
  await waitForText(page, '97 =97');
  const screen = await screenText(page);
  assert.ok(!screen.includes('あ'), `the emptied line is still shown:\n${screen}`);
  await page.close();
}

// Returns whether text drawn in font on a canvas differs from an unassigned
// code point drawn in it, the missing-glyph box.
function drawsGlyphs(page, text, font) {
  return page.evaluate(async (shown, family) => {
    await document.fonts.load(`32px ${family}`, shown);
    const drawn = (what) => {
      const canvas = document.createElement('canvas');
      canvas.width = 48;
      canvas.height = 48;
      const context = canvas.getContext('2d');
      context.font = `32px ${family}`;
      context.fillText(what, 4, 36);
      return Array.from(context.getImageData(0, 0, 48, 48).data).join();
    };
    return drawn(shown) !== drawn('\u0378');
  }, text, font);
}

// The browser has no CJK font here: the Japanese draws in the page's own.
async function glyphs(browser, url) {
  const page = await open(browser, url);
  assert.equal(await drawsGlyphs(page, '素', 'monospace'), false, 'the system has a font for 素: the test shows nothing');
  for (const character of '素因数分解終了０秒計算中') {
    assert.ok(await drawsGlyphs(page, character, '"soinsu Noto Sans Mono CJK JP"'), `${character} draws as a box`);
  }
  const family = await page.evaluate(() => getComputedStyle(document.querySelector('.xterm-rows')).fontFamily);
  assert.ok(family.startsWith('"soinsu Noto Sans Mono CJK JP"'), `the terminal draws in ${family}`);
  await page.close();
}

// The footer names the release the page's own program gives for
// --version, run under node.
async function footerVersion(browser, url) {
  const page = await open(browser, url);
  const footer = await page.evaluate(() => document.querySelector('footer').textContent);
  const printed = childProcess.execFileSync(process.execPath, [path.join(pageDir, 'soinsu.js'), '--version'],
    { encoding: 'utf8' });
  const release = printed.split('\n')[0];
  assert.match(release, /^soinsu [0-9.]+$/);
  assert.ok(footer.startsWith(`${release} ·`), `the footer says "${footer}", the program "${release}"`);
  await page.close();
}

// Ctrl-C ends the program at once, as SIGINT ends the native one; Enter
// starts it again.
async function interrupted(browser, url) {
  const page = await open(browser, url);
  await page.keyboard.type('12');
  await page.keyboard.down('Control');
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  await ended(page, 130);
  await waitForText(page, '12^C');
  await waitForText(page, '(exit status 130)');
  await page.keyboard.press('Enter');
  await restarted(page);
  await typeLine(page, '97');
  await waitForText(page, '97 =97');
  await page.close();
}

// Each answer is given to the screen reader's live region.
async function announced(browser, url) {
  const page = await open(browser, url);
  await page.evaluate(() => {
    window.announced = '';
    const region = document.querySelector('.xterm-accessibility .live-region, .live-region');
    new MutationObserver(() => {
      window.announced += region.textContent;
    }).observe(region, { subtree: true, childList: true, characterData: true });
  });
  await typeLine(page, '12');
  await page.waitForFunction(() => window.announced.includes('12 =2^2*3'), { timeout: 30000 });
  await page.close();
}

async function pastes(browser, url) {
  const page = await open(browser, url, 800);
  // One paste, as a browser hands it over: a line of 100,000 characters,
  // then two more; each is answered in turn.
  await paste(page, `${'7'.repeat(100000)}\r12\r97\r`);
  await waitForText(page, '12 =2^2*3');
  await waitForText(page, '97 =97');
  await page.close();
}

async function refits(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 800 });
  await page.goto(url);
  await waitForText(page, PROMPT);
  const rows = () => page.evaluate(() => document.querySelectorAll('.xterm-rows > div').length);
  const before = await rows();
  await page.setViewport({ width: 600, height: 400 });
  await page.waitForFunction((count) => document.querySelectorAll('.xterm-rows > div').length < count, {}, before);
  await page.close();
}

async function onAPhone(browser, url, phone) {
  const page = await browser.newPage();
  await page.emulate(puppeteer.KnownDevices[phone]);
  await page.goto(url);
  await waitForText(page, '素因数分解'); // the lines wrap on a screen this narrow
  const fits = await page.evaluate(
    () => document.querySelector('.xterm-screen').getBoundingClientRect().right <= window.innerWidth);
  assert.ok(fits, 'the terminal is wider than the phone');
  const header = await page.evaluate(() => document.querySelector('header').getBoundingClientRect().height);
  assert.ok(header < window_height(page) / 5, `the header takes ${header} px of the phone's ${window_height(page)}`);
  await page.tap('#terminal');
  await typeLine(page, '97');
  await waitForText(page, '97 =97');
  // The end notice breaks between its phrases and words, never inside one.
  await typeLine(page, '0');
  await ended(page, 0);
  await waitForText(page, 'again.]');
  const rows = (await screenText(page)).split('\n');
  const first = rows.findIndex((row) => row.startsWith('[soinsu は'));
  const english = rows.findIndex((row) => row.startsWith('[soinsu has'));
  assert.ok(first >= 0 && english > first + 1, `the end notice is not wrapped:\n${rows.join('\n')}`);
  const japanese = rows.slice(first, english);
  assert.equal(japanese.join(''), '[soinsu は終了しました（終了ステータス 0）。Enter キーで再開します]');
  for (const row of japanese) {
    assert.ok(['は', 'した', '。', 'で', ']'].some((end) => row.endsWith(end)), `a phrase broken at "${row}"`);
  }
  const words = rows.slice(english, rows.findIndex((row, at) => at >= english && row.endsWith('again.]')) + 1);
  assert.equal(words.join(' '), '[soinsu has ended (exit status 0). Press Enter to start it again.]');
  await page.close();
}

function window_height(page) {
  return page.viewport().height;
}

// The legend says what each line of an answer is, the instruction and the
// echo included; opening it leaves the keys to the terminal.
async function legend(browser, url) {
  const page = await open(browser, url);
  const text = await page.evaluate(() => document.querySelector('#legend').textContent);
  for (const wanted of ['to quit, enter 0 and press Return', "the odd prime factor above the number's square root"]) {
    assert.ok(text.includes(wanted), `the legend lacks "${wanted}"`);
  }
  for (const toggle of ['open', 'close']) {
    await page.click('#legend > summary');
    await page.waitForFunction(() => document.activeElement?.classList.contains('xterm-helper-textarea'),
      { timeout: 5000 }).catch(() => {
      throw new Error(`the keys go elsewhere after the legend's ${toggle}`);
    });
  }
  await typeLine(page, '97');
  await waitForText(page, '97 =97');
  await page.close();
}

// Keys go back to the terminal after a click on the page that is not on a
// link, and after a disclosure is opened from the keyboard with text of
// the page selected, which leaves the click that comes with it alone.
async function keysComeBack(browser, url) {
  const page = await open(browser, url);
  const atTerminal = (after) => page.waitForFunction(
    () => document.activeElement?.classList.contains('xterm-helper-textarea'), { timeout: 5000 },
  ).catch(() => {
    throw new Error(`the keys stay elsewhere after ${after}`);
  });
  await page.focus('footer a');
  await page.click('h1');
  await atTerminal('a click on the heading');
  await page.evaluate(() => {
    const words = document.createRange();
    words.selectNodeContents(document.querySelector('#usage p'));
    window.getSelection().removeAllRanges();
    window.getSelection().addRange(words);
  });
  await page.focus('#legend > summary');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('#legend').open, { timeout: 5000 });
  await atTerminal('the legend opened from the keyboard, text selected');
  await typeLine(page, '12');
  await waitForText(page, '12 =2^2*3');
  await page.close();
}

// Gathers what the program of the page opened next writes to its standard
// output (window.programOutput) and the lines it is given to read
// (window.programInput), as bytes, on their way between it and the page.
function gatherProgramStreams(page) {
  return page.evaluateOnNewDocument(() => {
    window.programOutput = [];
    window.programInput = [];
    let create = null;
    Object.defineProperty(window, 'createSoinsu', {
      configurable: true,
      get: () => create && ((instance) => {
        const shown = instance.soinsuOutput;
        instance.soinsuOutput = (fd, bytes) => {
          if (fd === 1) {
            window.programOutput.push(...bytes);
          }
          shown(fd, bytes);
        };
        const read = instance.soinsuInput;
        instance.soinsuInput = async () => {
          const line = await read();
          if (line !== null) {
            window.programInput.push(...line);
          }
          return line;
        };
        return create(instance);
      }),
      set: (made) => {
        create = made;
      },
    });
  });
}

// A paste of characters that code page 932 has and plain Shift_JIS lacks
// (①, the full-width tilde), and one it lacks (é): the program is sent the
// line in code page 932, ? for what it lacks, and the screen shows what is
// sent.
async function pastesInCodePage932(browser, url) {
  const page = await open(browser, url, 800, gatherProgramStreams);
  await paste(page, '1\u2460\uff5e\u00e9\r');
  await waitForText(page, '1 =1');
  const sent = await page.evaluate(() => window.programInput);
  assert.deepEqual(sent, [0x31, 0x87, 0x40, 0x81, 0x60, 0x3f, 0x0a]);
  const shown = await screenText(page);
  assert.ok(shown.includes('1\u2460\uff5e?'), `the line drawn: ${shown}`);
  assert.ok(!shown.includes('\u00e9'), `the line drawn: ${shown}`);
  await page.close();
}

// The keys of editors_agree.json, pressed a key at a time: the product
// lines must be the native program's answers to them. The program's
// output is gathered on its way to the terminal, whose screen holds only
// the last few hundred lines.
async function editorsAgree(browser, url) {
  const fixture = JSON.parse(fs.readFileSync(path.join(__dirname, 'editors_agree.json'), 'utf8'));
  const page = await open(browser, url, 2000, gatherProgramStreams);
  // A character beyond ASCII comes as from a keyboard that has it, one
  // key pressed; an input method's text is the paste rule's.
  const client = await page.createCDPSession();
  const pressCharacter = async (character) => {
    await client.send('Input.dispatchKeyEvent', { type: 'keyDown', key: character, text: character,
      unmodifiedText: character });
    await client.send('Input.dispatchKeyEvent', { type: 'keyUp', key: character });
  };
  const named = { Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home', End: 'End', Backspace: 'Backspace',
    Delete: 'Delete', Up: 'ArrowUp', Down: 'ArrowDown', Return: 'Enter' };
  for (const keys of fixture.sequences) {
    for (const token of keys) {
      if (named[token]) {
        await page.keyboard.press(named[token]);
      } else if (token.startsWith('Ctrl-')) {
        await page.keyboard.down('Control');
        await page.keyboard.press(token.slice(5).toLowerCase());
        await page.keyboard.up('Control');
      } else if (token === 'Undecodable') {
        await pressCharacter('ÿ'); // no byte comes undecoded: a character code page 932 lacks
      } else if (token.codePointAt(0) < 0x80) {
        await page.keyboard.type(token);
      } else {
        await pressCharacter(token);
      }
    }
  }
  await client.detach();
  const answers = () => page.evaluate(() =>
    [...new TextDecoder('shift_jis').decode(new Uint8Array(window.programOutput)).matchAll(/\n(\d+ =[^\n]*)\n/g)]
      .map((found) => found[1]));
  await page.waitForFunction((count) =>
    new TextDecoder('shift_jis').decode(new Uint8Array(window.programOutput)).split('計算中...').length > count,
  { timeout: 60000 }, fixture.sequences.length);
  const got = await answers();
  const differing = fixture.sequences.map((keys, i) => [keys.join(' '), fixture.answers[i], got[i]])
    .filter(([, wanted, answer]) => wanted !== answer);
  assert.deepEqual(differing.slice(0, 5), [], `${differing.length} sequences answered otherwise`);
  await page.close();
}

async function main() {
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--allow-file-access-from-files'];
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox'); // chromium refuses to start as root otherwise
  }
  // Fonts as on a machine with no CJK font: DejaVu alone.
  const fonts = fs.mkdtempSync(path.join(os.tmpdir(), 'fonts-'));
  fs.writeFileSync(path.join(fonts, 'fonts.conf'), `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>${fonts}/cache</cachedir></fontconfig>
`);
  const env = { ...process.env, FONTCONFIG_FILE: path.join(fonts, 'fonts.conf') };
  const browser = await puppeteer.launch({ executablePath: chromium, args, env });
  const { server, origin } = await serve();
  try {
    // What packaging can break, and then how the page behaves.
    const packaging = [
      ['Japanese in the page\'s own font, with no CJK font installed', () => glyphs(browser, `${origin}/index.html`)],
      ['from a static server', () => session(browser, `${origin}/index.html`, origin)],
      ['from file://', () => session(browser, `file://${path.resolve(pageDir)}/index.html`, 'file://')],
      ["the footer's version, the program's", () => footerVersion(browser, `${origin}/index.html`)],
    ];
    const behaviour = [
      ['a paste of several lines, one of 100,000 characters', () => pastes(browser, `${origin}/index.html`)],
      ['a paste sent in code page 932, and drawn as sent', () => pastesInCodePage932(browser, `${origin}/index.html`)],
      ['keys typed ahead, all answered in order', () => typedAhead(browser, `${origin}/index.html`)],
      ["an input method's composition", () => composed(browser, `${origin}/index.html`)],
      ['pastes of 2,000 and 200,000 lines, and keys typed meanwhile', () => longPastes(browser, `${origin}/index.html`)],
      ['escape sequences drawn as text', () => escapesShown(browser, `${origin}/index.html`)],
      ['Ctrl-C', () => interrupted(browser, `${origin}/index.html`)],
      ['a line edited across rows', () => editsAcrossRows(browser, `${origin}/index.html`)],
      ["the screen reader's live region", () => announced(browser, `${origin}/index.html`)],
      ['refitted to its window', () => refits(browser, `${origin}/index.html`)],
      // Two widths, so that no row of the end notice ends at a word's end
      // by chance alone.
      ...['iPhone 13', 'Galaxy S8'].map((phone) => [`on a phone (${phone}), the header folded and the end notice wrapped at its words`,
        () => onAPhone(browser, `${origin}/index.html`, phone)]),
      ['the legend, and the keys after it', () => legend(browser, `${origin}/index.html`)],
      ['the keys back at the terminal after a click or a disclosure opened from the keyboard',
        () => keysComeBack(browser, `${origin}/index.html`)],
      ['the keys a person types, answered as the native program answers them',
        () => editorsAgree(browser, `${origin}/index.html`)],
    ];
    for (const [name, check] of packaged ? packaging : [...packaging, ...behaviour]) {
      await check();
      console.log(`ok: ${name}`);
    }
  } finally {
    server.kill();
    await browser.close();
    fs.rmSync(fonts, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
