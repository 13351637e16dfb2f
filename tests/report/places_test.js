#!/usr/bin/env node
// A report written with places and a speed limit, in headless Chromium,
// offline: the places on the map, the vehicles' speeding against the page's
// own stretches, a vehicle's Visits and Speeding tables against the page's
// features, and a visit and a stretch picked from their tables.
//
//   node tests/report/places_test.js [--screenshot FILE.png] PAGE.html...
//
// Exit status 77 when Chromium or the npm packages (npm ci) are missing.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const { pageArguments, sharedBrowser, watchOffline } = require('./browser.js');
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');

const { screenshot, pages } = pageArguments('places_test.js [--screenshot FILE.png] PAGE.html...');
const browser = sharedBrowser();

function scriptOf(html, id) {
  const m = new RegExp(`<script type="application/(?:geo\\+)?json" id="${id}">([\\s\\S]*?)</script>`).exec(html);
  assert.ok(m, `no #${id} script`);
  return JSON.parse(m[1]);
}

for (const [pageIndex, file] of pages.entries()) {
  describe(path.basename(file), () => {
    const html = fs.readFileSync(file, 'utf8');
    const places = scriptOf(html, 'gorvane-places').features;
    const visits = scriptOf(html, 'gorvane-visits').features;
    const speeding = scriptOf(html, 'gorvane-speeding').features;
    const series = scriptOf(html, 'gorvane-series');
    const url = pathToFileURL(path.resolve(file)).href;
    let page;
    const problems = [];

    before(async () => {
      page = await browser().newPage();
      await page.setViewport({ width: 1400, height: 1000 });
      await watchOffline(page, url, problems);
      await page.goto(url, { waitUntil: 'load' });
      await page.waitForFunction('window.gorvaneReady === true', { timeout: 20000 });
    });
    after(async () => { if (page) await page.close(); });

    async function act(fn) {
      const before = await page.evaluate(() => window.gorvane.views);
      await page.evaluate(fn);
      await page.waitForFunction((n) => window.gorvane.views > n, { timeout: 10000 }, before);
    }
    const tableRows = (id) => page.evaluate((id) => [...document.querySelectorAll(`#${id} tbody tr`)]
      .map((tr) => [...tr.cells].map((td) => td.textContent)), id);
    const headings = (id) => page.evaluate((id) => [...document.querySelectorAll(`#${id} thead th`)]
      .map((th) => th.dataset.col), id);

    test('every place is drawn, with its name', async () => {
      const drawn = await page.evaluate(() => window.gorvane.places);
      assert.deepEqual(drawn, places.map((f) => f.properties.name));
    });

    test('the vehicles\' table counts each vehicle\'s stretches and their seconds', async () => {
      const cols = await headings('vehicles');
      const rows = await tableRows('vehicles');
      const at = (k) => cols.indexOf(k);
      assert.ok(at('speeding') > 0 && at('speedingSeconds') > 0, cols.join());
      const expected = series.devices.map((d) => {
        const mine = speeding.filter((f) => f.properties.devIDNO === d.devIDNO);
        return [d.devIDNO, String(mine.length), String(mine.reduce((a, f) => a + f.properties.seconds, 0))];
      });
      assert.deepEqual(rows.map((r) => [r[at('devIDNO')], r[at('speeding')], r[at('speedingSeconds')]]), expected);
    });

    test('a vehicle shows its visits and stretches, as the page holds them', async () => {
      const device = series.devices[0].devIDNO;
      await act(() => document.querySelector('#vehicles tbody tr[data-device="0"]').click());
      for (const [id, features, keys] of [
        ['visits', visits, ['place', 'arrive', 'leave', 'seconds', 'stoppedSeconds']],
        ['speeding', speeding, ['start', 'end', 'seconds', 'limit', 'maxSpeed', 'avgSpeed', 'gpsKm']],
      ]) {
        const hidden = await page.evaluate((id) => document.getElementById(`${id}-panel`).hidden, id);
        assert.equal(hidden, false, `${id} panel shown`);
        const cols = await headings(id);
        const rows = await tableRows(id);
        const mine = features.filter((f) => f.properties.devIDNO === device);
        assert.equal(rows.length, mine.length, id);
        rows.forEach((r, i) => {
          for (const k of keys) {
            const v = mine[i].properties[k];
            const text = typeof v === 'string' ? v.replace('T', ' ') : String(v);
            assert.equal(Number.isFinite(Number(text)) ? Number(r[cols.indexOf(k)]) : r[cols.indexOf(k)],
              Number.isFinite(Number(text)) ? Number(text) : text, `${id} row ${i} ${k}`);
          }
        });
      }
    });

    test('a visit picked: its place comes into view; a stretch picked: its line', async () => {
      const inView = (lat, lng) => page.evaluate((lat, lng) => window.gorvane.map.getBounds().contains([lat, lng]), lat, lng);
      const device = series.devices[0].devIDNO;
      const mine = visits.filter((f) => f.properties.devIDNO === device);
      const visit = mine.find((f) => f.properties.place === 'yard') || mine[0];
      const index = mine.indexOf(visit);
      await page.evaluate((i) => document.querySelectorAll('#visits tbody tr')[i].click(), index);
      await page.waitForFunction(() => !window.gorvane.map._animatingZoom, { timeout: 5000 });
      await new Promise((r) => setTimeout(r, 600));
      const [lng, lat] = visit.geometry.coordinates;
      assert.ok(await inView(lat, lng), 'the yard in view');
      assert.equal(await page.evaluate(() => document.querySelectorAll('#visits tr.selected').length), 1);
      const zoomed = await page.evaluate(() => window.gorvane.map.getZoom());
      await page.evaluate(() => document.querySelectorAll('#speeding tbody tr')[0].click());
      await new Promise((r) => setTimeout(r, 600));
      const first = speeding.find((f) => f.properties.devIDNO === device).geometry.coordinates;
      assert.ok(await inView(first[0][1], first[0][0]), 'the stretch\'s start in view');
      assert.ok(await inView(first[first.length - 1][1], first[first.length - 1][0]), 'its end in view');
      assert.equal(typeof zoomed, 'number');
    });

    if (pageIndex === 0 && screenshot) {
      test('screenshot', async () => {
        await page.evaluate(() => document.querySelectorAll('#visits tbody tr')[0].click());
        await new Promise((r) => setTimeout(r, 800));
        fs.mkdirSync(path.dirname(path.resolve(screenshot)), { recursive: true });
        await page.screenshot({ path: screenshot });
      });
    }

    test('no errors and nothing fetched but the tiles', () => {
      assert.deepEqual(problems, []);
    });
  });
}
