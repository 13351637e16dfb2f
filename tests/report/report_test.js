#!/usr/bin/env node
// Opens report pages in headless Chromium, offline, and checks what they draw
// against the data inside them.
//
//   node tests/report/report_test.js [--screenshot FILE.png] PAGE.html...
//
// Every page gets every check; the first page is the one photographed. Exit
// status 77 when Chromium or the npm packages (npm ci) are missing.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const { pageArguments, sharedBrowser } = require('./browser.js');
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');

const { screenshot, pages } = pageArguments('report_test.js [--screenshot FILE.png] PAGE.html...');

// The two data scripts, read from the file as any reader of a report would.
function readPage(file) {
  const html = fs.readFileSync(file, 'utf8');
  const take = (id) => {
    const m = new RegExp(`<script type="application/(?:geo\\+)?json" id="${id}">([\\s\\S]*?)</script>`).exec(html);
    assert.ok(m, `${file}: no #${id} script`);
    return m[1];
  };
  const dataText = take('gorvane-data');
  const seriesText = take('gorvane-series');
  const data = JSON.parse(dataText);
  // Each feature's properties as written, to compare a cell with the number's
  // own text; the whole data where they cannot be told apart.
  const written = [...dataText.matchAll(/"properties":(\{[^{}]*\})/g)].map((m) => m[1]);
  const sourceOf = new Map();
  data.features.forEach((f, i) => sourceOf.set(f, written.length === data.features.length ? written[i] : dataText));
  return { html, dataText, data, sourceOf, series: JSON.parse(seriesText) };
}

// The tile template as a pattern: only requests matching it may fail.
function tilePattern(template) {
  if (!template) return null;
  const esc = template.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const re = esc.replace(/\\\{[zxy]\\\}/g, '\\d+').replace(/\\\{s\\\}/g, '[a-z0-9-]+').replace(/\\\{r\\\}/g, '(@2x)?');
  return new RegExp('^' + re + '(\\?.*)?$');
}

function byKind(data, kinds) {
  return data.features.filter((f) => kinds.includes(f.properties.kind));
}

function trackBounds(series) {
  let s = Infinity, w = Infinity, n = -Infinity, e = -Infinity, count = 0;
  for (const d of series.devices) {
    const tr = d.track;
    for (let i = 0; i < tr.t.length; i++) {
      const lat = tr.lat[i] / 1e6, lng = tr.lng[i] / 1e6;
      s = Math.min(s, lat); n = Math.max(n, lat); w = Math.min(w, lng); e = Math.max(e, lng);
      count++;
    }
  }
  return count ? { s, w, n, e } : null;
}

// An element scrolled into view, once any smooth scrolling has ended.
// The element's box once it is in the window and stays put. A row click
// scrolls the page smoothly to the map: a scroll still going on moves the
// element out again, so it is brought back until it stays.
async function settledBox(handle) {
  let viewHeight = 0;
  const inView = (b) => viewHeight > 0 && b.y >= 0 && b.y + b.height <= viewHeight;
  let box = null;
  for (let i = 0; i < 50; i++) {
    if (!box || !inView(box)) {
      await handle.scrollIntoView();
      viewHeight = await handle.evaluate(() => window.innerHeight);
    }
    await new Promise((r) => setTimeout(r, 80));
    const next = await handle.boundingBox();
    if (box && next.x === box.x && next.y === box.y && inView(next)) return next;
    box = next;
  }
  return box;
}

const browser = sharedBrowser();

pages.forEach((file, pageIndex) => {
  describe(path.basename(file), () => {
    const { data, sourceOf, series } = readPage(file);
    const url = pathToFileURL(path.resolve(file)).href;
    const tiles = tilePattern(series.tiles);
    let page;
    const consoleErrors = [];
    const tileFailures = [];
    const otherRequests = [];
    const dialogs = [];
    const pageErrors = [];
    let fullArea = 0;

    before(async () => {
      page = await browser().newPage();
      await page.setViewport({ width: 1400, height: 1000 });
      // Far from UTC, so that a time shown in the browser's zone is caught.
      await page.emulateTimezone('America/St_Johns');
      await page.setRequestInterception(true);
      page.on('request', (req) => {
        const u = req.url();
        if (u === url || u.startsWith('data:')) return req.continue();  // the page itself, Leaflet's blank tile
        if (tiles && tiles.test(u)) { tileFailures.push(u); return req.abort('internetdisconnected'); }
        otherRequests.push(u);
        return req.abort('internetdisconnected');
      });
      page.on('console', (msg) => {
        if (msg.type() !== 'error') return;
        const where = (msg.location() && msg.location().url) || '';
        if (tiles && tiles.test(where)) return;  // a tile that could not be fetched offline
        consoleErrors.push(`${msg.text()} ${where}`);
      });
      page.on('pageerror', (err) => pageErrors.push(String(err)));
      page.on('dialog', async (d) => { dialogs.push(d.message()); await d.dismiss(); });
      await page.goto(url, { waitUntil: 'load' });
      await page.waitForFunction('window.gorvaneReady === true', { timeout: 20000 });
    });
    after(async () => { if (page) await page.close(); });

    test('loads offline with no error and no request but tiles', async () => {
      // Let the tiles of the first view fail before judging.
      await new Promise((r) => setTimeout(r, 300));
      assert.deepEqual(pageErrors, []);
      assert.deepEqual(consoleErrors, []);
      assert.deepEqual(otherRequests, []);
      assert.deepEqual(dialogs, []);
      if (series.tiles && trackBounds(series)) assert.ok(tileFailures.length > 0, 'the map asked for no tiles');
    });

    test('the track is drawn over all of the data and the map shows all of it', async () => {
      const b = trackBounds(series);
      if (!b) return;
      const r = await page.evaluate((b) => {
        const map = window.gorvane.map;
        const drawn = L.latLngBounds([]);
        map.eachLayer((l) => { if (l instanceof L.Polyline) drawn.extend(l.getBounds()); });
        const want = L.latLngBounds([b.s, b.w], [b.n, b.e]);
        const view = map.getBounds();
        return {
          inView: view.contains(want),
          drawn: drawn.isValid() ? [drawn.getSouth(), drawn.getWest(), drawn.getNorth(), drawn.getEast()] : null,
          area: (view.getNorth() - view.getSouth()) * (view.getEast() - view.getWest()),
        };
      }, b);
      assert.ok(r.inView, 'the map does not show every point of the track');
      assert.ok(r.drawn, 'no line drawn');
      const eps = 1e-6;
      assert.ok(Math.abs(r.drawn[0] - b.s) < eps && Math.abs(r.drawn[1] - b.w) < eps &&
                Math.abs(r.drawn[2] - b.n) < eps && Math.abs(r.drawn[3] - b.e) < eps,
                `drawn lines span ${r.drawn}, the track ${[b.s, b.w, b.n, b.e]}`);
      fullArea = r.area;
    });

    test('a marker for every stop and fuel event, where the data puts it', async () => {
      const want = {
        stops: byKind(data, ['stop']).map((f) => f.geometry.coordinates),
        fuel: byKind(data, ['fill', 'drain']).map((f) => f.geometry.coordinates),
      };
      const got = await page.evaluate(() => {
        const g = window.gorvane;
        const at = (m) => [m.getLatLng().lng, m.getLatLng().lat, g.map.hasLayer(m)];
        return { stops: g.markers.stops.map(at), fuel: g.markers.fuel.map(at) };
      });
      for (const k of ['stops', 'fuel']) {
        assert.equal(got[k].length, want[k].length, `${k} markers`);
        got[k].forEach((m, i) => {
          assert.ok(m[2], `${k} marker ${i} is not on the map`);
          assert.ok(Math.abs(m[0] - want[k][i][0]) < 1e-9 && Math.abs(m[1] - want[k][i][1]) < 1e-9,
                    `${k} marker ${i} at ${m}, the data says ${want[k][i]}`);
        });
      }
    });

    test('a table row for every item, with the texts of the data', async () => {
      const tables = {
        trips: byKind(data, ['trip']),
        stops: byKind(data, ['stop']),
        fuel: byKind(data, ['fill', 'drain']),
      };
      for (const [id, features] of Object.entries(tables)) {
        const rows = await page.$$eval(`table#${id} tbody tr`, (trs) => {
          const cols = [...trs[0]?.closest('table').querySelectorAll('thead th') ?? []].map((th) => th.dataset.col);
          return trs.map((tr) => Object.fromEntries([...tr.cells].map((td, i) => [cols[i], td.textContent])));
        });
        assert.equal(rows.length, features.length, `rows of table#${id}`);
        rows.forEach((row, i) => {
          const p = features[i].properties;
          for (const [k, text] of Object.entries(row)) {
            const v = p[k];
            if (v === null || v === undefined) { assert.equal(text, '', `${id} row ${i} ${k}`); continue; }
            if (typeof v === 'number') {
              // The cell is the number's own text in the data ("45.60" stays "45.60").
              assert.equal(Number(text), v, `${id} row ${i} ${k}: ${text}`);
              const esc = text.replace(/[.\-+]/g, '\\$&');
              assert.match(sourceOf.get(features[i]), new RegExp(`"${k}":${esc}(?![0-9.eE])`),
                           `${id} row ${i} ${k}: ${text} is not the data's text`);
            } else if (k === 'start' || k === 'end') {
              assert.equal(text, v.replace('T', ' '), `${id} row ${i} ${k}`);
            } else {
              assert.equal(text, String(v), `${id} row ${i} ${k}`);
            }
          }
        });
      }
      const summary = await page.$$eval('table#summary tbody tr', (trs) => trs.map((tr) => tr.cells[0].textContent));
      assert.deepEqual(summary, series.files.map((f) => f.path));
    });

    test('the header names the devices, the files and the clock', async () => {
      const h = await page.evaluate(() => ({
        header: document.querySelector('header').textContent,
        clock: document.getElementById('clock').textContent,
        ticks: window.gorvane.charts.length,
      }));
      for (const d of series.devices) assert.ok(h.header.includes(d.devIDNO), `device ${d.devIDNO} not in the header`);
      assert.match(h.header, new RegExp(`\\b${series.files.length} files?\\b`));
      if (series.timeZone) assert.ok(h.clock.includes('UTC') && h.clock.includes(series.timeZone), h.clock);
      else assert.ok(!h.clock.includes('UTC'), h.clock);
      assert.equal(h.ticks, 3 * series.devices.length, 'speed, fuel and mileage for each device');
      // The period: from the first device's first time to the last one's last.
      const first = series.devices.map((d) => d.totals.firstTime).sort()[0];
      const last = series.devices.map((d) => d.totals.lastTime).sort().pop();
      assert.ok(h.header.includes(first.replace('T', ' ')), `${first} not in the header`);
      assert.ok(h.header.includes(last.slice(11)), `${last} not in the header`);
    });

    test('file names and device ids stay text', async () => {
      const r = await page.evaluate(() => ({
        text: document.body.textContent,
        scripts: document.scripts.length,
        bold: document.querySelectorAll('b').length,
        days: document.getElementById('gorvane-daily') !== null,
      }));
      for (const f of series.files) {
        assert.ok(r.text.includes(f.path), `${f.path} is not in the page as text`);
        assert.ok(r.text.includes(f.devIDNO));
      }
      // The data (with the days when the page has them), Leaflet, uPlot, the page.
      assert.equal(r.scripts, 5 + (r.days ? 1 : 0), 'no script but the data, Leaflet, uPlot and the page');
      assert.equal(r.bold, 0, 'markup from a file name became an element');
      assert.deepEqual(dialogs, []);
    });

    test('hovering a chart moves the map\'s marker to that moment', async () => {
      for (const device of series.devices.keys()) {
        const over = (await page.$$('.u-over'))[device * 3];
        const box = await settledBox(over);
        const seen = [];
        for (const f of [0.2, 0.7]) {
          await page.mouse.move(box.x + box.width * f, box.y + box.height / 2);
          seen.push(await page.evaluate((i) => {
            const g = window.gorvane, u = g.charts[i * 3], ll = g.hoverMarker.getLatLng();
            const shown = u.root.querySelector('.u-legend .u-series:first-child .u-value').textContent;
            return { t: u.data[0][u.cursor.idx], shown, lat: ll.lat, lng: ll.lng, on: g.map.hasLayer(g.hoverMarker) };
          }, device));
        }
        assert.ok(seen.every((s) => s.on), 'the hover marker is not on the map');
        for (const s of seen) {
          // The chart says the moment as the data has it (the clock's time, or UTC).
          assert.equal(s.shown, new Date(s.t * 1000).toISOString().slice(0, 19).replace('T', ' '));
        }
        assert.notDeepEqual([seen[0].lat, seen[0].lng], [seen[1].lat, seen[1].lng], 'the marker did not move');
        const tr = series.devices[device].track;
        for (const s of seen) {
          // Between the places recorded just before and just after that time.
          let j = tr.t.findIndex((t) => t >= s.t);
          if (j < 0) j = tr.t.length - 1;
          const i = tr.t[j] === s.t ? j : Math.max(0, j - 1);
          const lats = [tr.lat[i], tr.lat[j]].map((v) => v / 1e6), lngs = [tr.lng[i], tr.lng[j]].map((v) => v / 1e6);
          const eps = 1e-7;
          assert.ok(s.lat >= Math.min(...lats) - eps && s.lat <= Math.max(...lats) + eps &&
                    s.lng >= Math.min(...lngs) - eps && s.lng <= Math.max(...lngs) + eps,
                    `marker at ${s.lat},${s.lng} for ${s.t}, the track there is ${lats} ${lngs}`);
        }
      }
      await page.mouse.move(1, 1);
    });

    test('clicking a trip row fits the map to that trip', async () => {
      const trips = byKind(data, ['trip']);
      if (trips.length === 0) return;
      const i = Math.floor(trips.length / 2);
      const coords = trips[i].geometry.coordinates;
      await page.evaluate((i) => document.querySelectorAll('table#trips tbody tr')[i].scrollIntoView(), i);
      // Away from the trip first, so that the fit is seen even when the trip
      // spans the whole track.
      await page.evaluate(() => window.gorvane.map.setView([0, 0], 3, { animate: false }));
      await page.click(`table#trips tbody tr:nth-child(${i + 1})`);
      // The view holds the whole trip and is not much larger than it: the
      // trip's span fills at least a fifth of the view's width or height, or
      // the map is as close as it goes (a trip of a few metres).
      const fitted = (coords) => {
        const v = window.gorvane.map.getBounds();
        const t = L.latLngBounds(coords.map((c) => [c[1], c[0]]));
        const part = Math.max((t.getNorth() - t.getSouth()) / (v.getNorth() - v.getSouth()),
                              (t.getEast() - t.getWest()) / (v.getEast() - v.getWest()));
        const closest = window.gorvane.map.getZoom() >= 17;
        return { ok: v.contains(t) && (part >= 0.2 || closest), part, view: [v.getSouth(), v.getWest(), v.getNorth(), v.getEast()] };
      };
      try {
        await page.waitForFunction(`(${fitted})(${JSON.stringify(coords)}).ok`, { timeout: 5000 });
      } catch (e) {
        assert.fail(`the map is not fitted to trip ${i}: ${JSON.stringify(await page.evaluate(fitted, coords))}`);
      }
      const selected = await page.$$eval('table#trips tbody tr', (trs) => trs.map((tr) => tr.classList.contains('selected')));
      assert.deepEqual(selected, trips.map((_, k) => k === i));
    });

    test('dragging across a chart shows that period\'s track', async () => {
      const tr = series.devices[0].track;
      if (tr.t.length < 10) return;
      const over = (await page.$$('.u-over'))[0];
      const box = await settledBox(over);
      // From a tenth into the device's places to three tenths.
      const from = tr.t[Math.floor(tr.t.length * 0.1)], to = tr.t[Math.floor(tr.t.length * 0.3)];
      const xs = await page.evaluate((a, b) => {
        const u = window.gorvane.charts[0];
        return [u.valToPos(a, 'x'), u.valToPos(b, 'x')];
      }, from, to);
      await page.mouse.move(box.x + xs[0], box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + xs[1], box.y + box.height / 2, { steps: 5 });
      await page.mouse.up();
      const range = await page.evaluate(() => {
        const x = window.gorvane.charts[0].scales.x;
        return [x.min, x.max];
      });
      const inside = [];
      for (let k = 0; k < tr.t.length; k++) if (tr.t[k] >= range[0] && tr.t[k] <= range[1]) inside.push([tr.lat[k] / 1e6, tr.lng[k] / 1e6]);
      assert.ok(inside.length > 1 && inside.length < tr.t.length, `the period holds ${inside.length} places`);
      const shown = (pts, full) => {
        const g = window.gorvane, v = g.map.getBounds();
        const area = (v.getNorth() - v.getSouth()) * (v.getEast() - v.getWest());
        const same = g.charts.slice(0, 3).every((u) => u.scales.x.min === g.charts[0].scales.x.min);
        return { ok: same && pts.every((p) => v.contains(p)) && (full === 0 || area < full), same, area, full,
                 out: pts.filter((p) => !v.contains(p)).length };
      };
      try {
        await page.waitForFunction(`(${shown})(${JSON.stringify(inside)}, ${fullArea}).ok`, { timeout: 5000 });
      } catch (e) {
        assert.fail(`the map does not show the period: ${JSON.stringify(await page.evaluate(shown, inside, fullArea))}`);
      }
      // A double click shows the whole track again.
      await page.mouse.click(box.x + box.width * 0.5, box.y + box.height / 2, { count: 2 });
      const whole = (b) => {
        const g = window.gorvane, v = g.map.getBounds();
        return { ok: v.contains(L.latLngBounds([b.s, b.w], [b.n, b.e])), x: [g.charts[0].scales.x.min, g.charts[0].scales.x.max],
                 view: [v.getSouth(), v.getWest(), v.getNorth(), v.getEast()] };
      };
      const b = trackBounds(series);
      try {
        await page.waitForFunction(`(${whole})(${JSON.stringify(b)}).ok`, { timeout: 5000 });
      } catch (e) {
        assert.fail(`a double click did not show the whole track: ${JSON.stringify(await page.evaluate(whole, b))} ${JSON.stringify(b)}`);
      }
    });

    if (pageIndex === 0 && screenshot) {
      test('screenshot', async () => {
        await page.evaluate(() => {
          document.querySelectorAll('tr.selected').forEach((r) => r.click());
          window.gorvane.hoverMarker.remove();
          window.scrollTo(0, 0);
        });
        await page.waitForFunction((b) => window.gorvane.map.getBounds().contains(L.latLngBounds([b.s, b.w], [b.n, b.e])),
                                   { timeout: 5000 }, trackBounds(series));
        await new Promise((r) => setTimeout(r, 400));
        fs.mkdirSync(path.dirname(path.resolve(screenshot)), { recursive: true });
        await page.screenshot({ path: screenshot, fullPage: true });
      });
    }

    test('nothing went wrong along the way', () => {
      assert.deepEqual(pageErrors, []);
      assert.deepEqual(consoleErrors, []);
      assert.deepEqual(otherRequests, []);
      assert.deepEqual(dialogs, []);
    });
  });
});
