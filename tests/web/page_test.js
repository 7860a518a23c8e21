// The web page in a real browser: Debian's chromium driven by
// puppeteer-core, the page served from a local static server and opened
// from file://. Typed queries must be answered as the native program
// answers them, with editing and recall; ０ must end the session, the end
// be shown, and a restart offered; the terminal must refit to its window,
// on a phone too; and no request may go to another host, nor anything
// into localStorage.
//
// Usage: node page_test.js PAGE_DIR CHROMIUM   (NODE_PATH naming the page's
// node_modules, where puppeteer-core is)
'use strict';

const assert = require('assert/strict');
const childProcess = require('child_process');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [pageDir, chromium] = process.argv.slice(2);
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
  page.on('request', (request) => requests.push(request.url()));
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
  await typeLine(page, '０');
  await page.waitForFunction(() => document.body.dataset.exitStatus === '0', { timeout: 30000 });
  await waitForText(page, '終了ステータス 0');
  assert.equal(await page.evaluate(() => localStorage.length), 0, 'something was kept in localStorage');

  // Enter starts it again.
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.body.dataset.exitStatus === undefined, { timeout: 30000 });
  await waitForText(page, PROMPT);

  const foreign = requests.filter((address) => !address.startsWith(origin) && !address.startsWith('data:'));
  assert.deepEqual(foreign, [], 'the page asked another host');
  await page.close();
}

async function pastes(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await waitForText(page, PROMPT);
  await page.click('#terminal');
  // One paste, as a browser hands it over: a line of 100,000 characters,
  // then two more; each is answered in turn.
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', `${'7'.repeat(100000)}\r12\r97\r`);
    const paste = new ClipboardEvent('paste', { clipboardData: data, bubbles: true });
    document.querySelector('.xterm-helper-textarea').dispatchEvent(paste);
  });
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

async function onAPhone(browser, url) {
  const page = await browser.newPage();
  await page.emulate(puppeteer.KnownDevices['iPhone 13']);
  await page.goto(url);
  await waitForText(page, '素因数分解'); // the lines wrap on a screen this narrow
  const fits = await page.evaluate(
    () => document.querySelector('.xterm-screen').getBoundingClientRect().right <= window.innerWidth);
  assert.ok(fits, 'the terminal is wider than the phone');
  await page.tap('#terminal');
  await typeLine(page, '97');
  await waitForText(page, '97 =97');
  await page.close();
}

async function main() {
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--allow-file-access-from-files'];
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox'); // chromium refuses to start as root otherwise
  }
  const browser = await puppeteer.launch({ executablePath: chromium, args });
  const { server, origin } = await serve();
  try {
    const checks = [
      ['from a static server', () => session(browser, `${origin}/index.html`, origin)],
      ['from file://', () => session(browser, `file://${path.resolve(pageDir)}/index.html`, 'file://')],
      ['a paste of several lines, one of 100,000 characters', () => pastes(browser, `${origin}/index.html`)],
      ['refitted to its window', () => refits(browser, `${origin}/index.html`)],
      ['on a phone', () => onAPhone(browser, `${origin}/index.html`)],
    ];
    for (const [name, check] of checks) {
      await check();
      console.log(`ok: ${name}`);
    }
  } finally {
    server.kill();
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
