// Runs web_bench.js, the WebAssembly build's benchmark, in chromium, from a
// local static server, and prints what it printed: per search path and
// set, the nanoseconds per number.
// Usage: node web_bench.js BUILD_DIR CHROMIUM   (NODE_PATH naming the
// page's node_modules, where puppeteer-core is)
'use strict';

const childProcess = require('child_process');
const puppeteer = require('puppeteer-core');

const [buildDir, chromium] = process.argv.slice(2);

async function main() {
  const server = childProcess.spawn('python3', ['-m', 'http.server', '--bind', '127.0.0.1', '0'], {
    cwd: buildDir,
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const origin = await new Promise((resolve) => {
    server.stdout.on('data', (chunk) => {
      const found = /port (\d+)/.exec(chunk.toString());
      if (found) {
        resolve(`http://127.0.0.1:${found[1]}`);
      }
    });
  });
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking'];
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await puppeteer.launch({ executablePath: chromium, args });
  try {
    const page = await browser.newPage();
    const lines = [];
    const done = new Promise((resolve) => {
      page.on('console', (message) => {
        const text = message.text();
        if (/^\(\d+\)$/.test(text)) {
          resolve();
        } else {
          lines.push(text);
        }
      });
    });
    await page.goto(`${origin}/web_bench_page.html`);
    await done;
    console.log(`${await browser.version()}, ns per number:`);
    console.log(lines.join('\n'));
  } finally {
    await browser.close();
    server.kill();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
