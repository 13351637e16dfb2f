#!/usr/bin/env node
// How long a report page takes to be ready in headless Chromium, offline:
// from the start of loading the file to window.gorvaneReady (map and charts
// drawn). Prints the median of RUNS fresh page loads for each page; on a
// fleet's page also how long picking a vehicle takes (a click on its row of
// the vehicles' table until its map and charts are drawn).
//
//   node bench/report-ready.js [--runs 5] PAGE.html...
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const puppeteer = require('puppeteer-core');

const args = process.argv.slice(2);
let runs = 5;
const pages = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--runs') runs = Number(args[++i]);
  else pages.push(args[i]);
}
if (pages.length === 0) {
  console.error('usage: report-ready.js [--runs N] PAGE.html...');
  process.exit(2);
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.GORVANE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--no-first-run', '--disable-background-networking'],
  });
  console.log('| page | bytes | ready (ms, median of ' + runs + ') | runs (ms) | a vehicle picked (ms, median) | the median run\'s marks (ms) |');
  console.log('|---|---:|---:|---|---:|---|');
  for (const file of pages) {
    const url = pathToFileURL(path.resolve(file)).href;
    const times = [];
    const steps = [];
    const picks = [];
    for (let r = 0; r < runs; r++) {
      const page = await browser.newPage();
      await page.setViewport({ width: 1400, height: 1000 });
      await page.setRequestInterception(true);
      page.on('request', (req) => (req.url() === url || req.url().startsWith('data:') ? req.continue() : req.abort('internetdisconnected')));
      await page.goto(url, { waitUntil: 'domcontentloaded', timeout: 120000 });
      await page.waitForFunction('window.gorvaneReady === true', { timeout: 120000, polling: 20 });
      // From the navigation's start to the page's own marks.
      const marks = await page.evaluate(() => Object.fromEntries(
        performance.getEntriesByType('mark').filter((m) => m.name.startsWith('gorvane:'))
          .map((m) => [m.name.slice(8), Math.round(m.startTime)])));
      times.push(marks.ready);
      steps.push(marks);
      // A fleet: the vehicle in the middle of the table, picked.
      const picked = await page.evaluate(async () => {
        const rows = document.querySelectorAll('#vehicles tbody tr');
        if (rows.length === 0) return null;
        const g = window.gorvane, before = g.views, start = performance.now();
        rows[rows.length >> 1].click();
        while (g.views === before) await new Promise((r) => requestAnimationFrame(r));
        return Math.round(performance.now() - start);
      });
      if (picked !== null) picks.push(picked);
      await page.close();
    }
    const sorted = [...times].sort((a, b) => a - b);
    const mid = sorted[Math.floor(sorted.length / 2)];
    const m = steps[times.indexOf(mid)];
    const parts = ['start', 'data', 'map', 'charts', 'tables', 'ready'].map((k) => `${k} ${m[k]}`).join(', ');
    const pick = picks.length ? [...picks].sort((a, b) => a - b)[Math.floor(picks.length / 2)] : '—';
    console.log(`| ${path.basename(file)} | ${fs.statSync(file).size} | ${mid} | ${times.join(', ')} | ${pick} | ${parts} |`);
  }
  await browser.close();
})().catch((e) => { console.error(e); process.exit(1); });
