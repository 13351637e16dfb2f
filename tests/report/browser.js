// What the browser tests of report pages share: puppeteer-core and Debian's
// Chromium (or GORVANE_CHROMIUM), skipping the test with exit status 77 when
// either is missing, the arguments of a test, and one headless browser for
// the whole run, and a page kept offline with its requests and errors noted.
'use strict';

const fs = require('node:fs');

const CHROMIUM = process.env.GORVANE_CHROMIUM || '/usr/bin/chromium';

let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  console.log('SKIP: puppeteer-core is not installed (run `npm ci` in the repository)');
  process.exit(77);
}
if (!fs.existsSync(CHROMIUM)) {
  console.log(`SKIP: no Chromium at ${CHROMIUM}`);
  process.exit(77);
}

const { before, after } = require('node:test');

// `[--screenshot FILE.png] PAGE...` from the command line; at least one page,
// or the usage line and exit status 2.
function pageArguments(usage) {
  const args = process.argv.slice(2);
  let screenshot = null;
  const pages = [];
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--screenshot') screenshot = args[++i];
    else pages.push(args[i]);
  }
  if (pages.length === 0) {
    console.error(`usage: ${usage}`);
    process.exit(2);
  }
  return { screenshot, pages };
}

// One headless browser, started before the first test and closed after the
// last; the function returns it once started.
function sharedBrowser() {
  let browser;
  before(async () => {
    browser = await puppeteer.launch({
      executablePath: CHROMIUM,
      headless: true,
      args: ['--no-sandbox', '--disable-dev-shm-usage', '--no-first-run', '--disable-background-networking'],
    });
  });
  after(async () => { if (browser) await browser.close(); });
  return () => browser;
}

// The page at `url` kept offline: every request but the page itself, data:
// URLs and map tiles is a problem, and all are refused, as without a network;
// so is an error on the console (other than a tile's) or in the page.
async function watchOffline(page, url, problems) {
  await page.setRequestInterception(true);
  const tiles = /^https:\/\/tile\.openstreetmap\.org\/\d+\/\d+\/\d+\.png$/;
  page.on('request', (req) => {
    const u = req.url();
    if (u === url || u.startsWith('data:')) return req.continue();
    if (!tiles.test(u)) problems.push(`request ${u}`);
    return req.abort('internetdisconnected');
  });
  page.on('console', (msg) => {
    const where = (msg.location() && msg.location().url) || '';
    if (msg.type() === 'error' && !tiles.test(where)) problems.push(`console ${msg.text()} ${where}`);
  });
  page.on('pageerror', (err) => problems.push(`error ${err}`));
}

module.exports = { pageArguments, sharedBrowser, watchOffline };
