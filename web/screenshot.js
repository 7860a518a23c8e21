// Remakes the README's picture of the page: the built page, opened in
// headless Chromium, answers 360 and 97, and the window is saved as a
// PNG, which must stay under 100 KB.
//
// Usage: node screenshot.js PAGE_DIR CHROMIUM OUT.png   (NODE_PATH naming
// the page's node_modules, where puppeteer-core is)

'use strict';

const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [pageDir, chromium, out] = process.argv.slice(2);
const LIMIT = 100 * 1024;

async function main() {
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--allow-file-access-from-files', '--hide-scrollbars'];
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox'); // chromium refuses to start as root otherwise
  }
  const browser = await puppeteer.launch({ executablePath: chromium, args });
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => console.error(`the page: ${error.message}`));
    await page.setViewport({ width: 720, height: 740 });
    await page.goto(`file://${path.resolve(pageDir)}/index.html`);
    const shown = (text, times = 1) => page.waitForFunction((wanted, count) =>
      [...document.querySelectorAll('.xterm-rows > div')].map((row) => row.textContent).join('\n')
        .split(wanted).length - 1 >= count, { timeout: 30000 }, text, times);
    await shown('リターンキーを押してください');
    await page.click('#terminal');
    for (const [number, product] of [['360', '360 =2^3*3^2*5'], ['97', '97 =97']]) {
      await page.keyboard.type(number);
      await page.keyboard.press('Enter');
      await shown(product);
    }
    await shown('リターンキーを押してください', 2);
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: out, type: 'png' });
  } finally {
    await browser.close();
  }
  const size = fs.statSync(out).size;
  if (size >= LIMIT) {
    throw new Error(`${out} is ${size} bytes, over the ${LIMIT} that the README allows`);
  }
  console.log(`${out}: ${size} bytes`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
