#!/usr/bin/env node
// The report of several vehicles, and the days of any report, in headless
// Chromium, offline: the vehicles' table against the page's own days, its
// sorting, the drains first, a vehicle picked and a day picked.
//
//   node tests/report/fleet_test.js [--screenshot FILE.png] PAGE.html[=DAILY.csv]...
//
// With =DAILY.csv (what `gorvane-export --daily` writes for the same files)
// the page's #gorvane-daily must hold exactly its rows. Exit status 77 when
// Chromium or the npm packages (npm ci) are missing.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const { pageArguments, sharedBrowser, watchOffline } = require('./browser.js');
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');

const { screenshot, pages: pageArgs } = pageArguments('fleet_test.js [--screenshot FILE.png] PAGE.html[=DAILY.csv]...');
const pages = pageArgs.map((arg) => {
  const [file, daily] = arg.split('=');
  return { file, daily: daily || null };
});

function readPage(file) {
  const html = fs.readFileSync(file, 'utf8');
  const take = (id) => {
    const m = new RegExp(`<script type="application/(?:geo\\+)?json" id="${id}">([\\s\\S]*?)</script>`).exec(html);
    return m ? m[1] : null;
  };
  const dailyText = take('gorvane-daily');
  assert.ok(dailyText !== null, `${file}: no #gorvane-daily script`);
  return { data: JSON.parse(take('gorvane-data')), series: plainSeries(JSON.parse(take('gorvane-series'))), dailyText, daily: JSON.parse(dailyText) };
}

// A fleet's series as a one-vehicle page has it: its files' rows as objects,
// the columns written as steps ("deltas") as their values.
function plainSeries(series) {
  if (series.files && !Array.isArray(series.files)) {
    const { columns, rows } = series.files;
    series.files = rows.map((row) => {
      const f = { summary: {} };
      columns.forEach((k, i) => { if (k === 'path' || k === 'devIDNO') f[k] = row[i]; else f.summary[k] = row[i]; });
      return f;
    });
  }
  for (const d of series.devices) {
    for (const cols of [d.track, d.chart]) {
      for (const k of cols.deltas || []) {
        let v = 0;
        cols[k] = cols[k].map((x) => (x === null ? null : (v += x)));
      }
      delete cols.deltas;
    }
  }
  return series;
}

// A --daily CSV as the page must carry it: number cells as numbers written
// with the cell's own text, the others as strings, an empty cell null.
const TEXT_COLUMNS = new Set(['devIDNO', 'date', 'firstDatetime', 'lastDatetime']);
function csvRows(file) {
  const lines = fs.readFileSync(file, 'utf8').split(/\r?\n/).filter((l) => l !== '');
  const head = lines[0].split(',');
  return lines.slice(1).map((line) => {
    const cells = line.split(',');
    return head.map((k, i) => [k, cells[i]]);
  });
}
function jsonOfRow(cells) {
  return '{' + cells.map(([k, v]) => JSON.stringify(k) + ':' +
    (TEXT_COLUMNS.has(k) ? JSON.stringify(v) : v === '' ? 'null' : v)).join(',') + '}';
}

// Sums in units of the last decimal, as a table of money would.
function sum(rows, key, decimals) {
  const scale = 10 ** decimals;
  return (rows.reduce((a, r) => a + Math.round((r[key] || 0) * scale), 0) / scale).toFixed(decimals);
}

function boundsOf(track, from, to) {
  let s = Infinity, w = Infinity, n = -Infinity, e = -Infinity;
  for (let i = 0; i < track.t.length; i++) {
    if (track.t[i] < from || track.t[i] >= to) continue;
    s = Math.min(s, track.lat[i] / 1e6); n = Math.max(n, track.lat[i] / 1e6);
    w = Math.min(w, track.lng[i] / 1e6); e = Math.max(e, track.lng[i] / 1e6);
  }
  return { s, w, n, e };
}

// What the map and the tables show now.
function shown() {
  const g = window.gorvane, map = g.map;
  const lines = [], dots = [];
  map.eachLayer((l) => {
    if (l instanceof L.Polyline) {
      const b = l.getBounds();
      if (b.isValid()) lines.push([b.getSouth(), b.getWest(), b.getNorth(), b.getEast(), l.options.color]);
    } else if (l instanceof L.CircleMarker && l !== g.hoverMarker) dots.push(l.getLatLng());
  });
  const cells = (id) => [...document.querySelectorAll(`#${id} tbody tr`)].map((tr) => [...tr.cells].map((td) => td.textContent));
  const cols = (id) => [...document.querySelectorAll(`#${id} thead th`)].map((th) => th.dataset.col);
  return {
    view: g.view, views: g.views, lines, dots: dots.length, charts: g.charts.length,
    chartX: g.charts.map((u) => [u.scales.x.min, u.scales.x.max]),
    trips: cells('trips'), tripCols: cols('trips'), days: cells('days'), dayCols: cols('days'),
    daysHidden: document.getElementById('days-panel').hidden,
    tripsHidden: document.getElementById('trips-panel').hidden,
  };
}

const browser = sharedBrowser();

pages.forEach(({ file, daily: dailyCsv }, pageIndex) => {
  describe(path.basename(file), () => {
    const { data, series, daily, dailyText } = readPage(file);
    const url = pathToFileURL(path.resolve(file)).href;
    const devices = series.devices;
    const fleet = devices.length > 1;
    const offset = (() => {
      const m = /^([+-])(\d\d):(\d\d)$/.exec(series.timeZone || '');
      return m ? (m[1] === '-' ? -1 : 1) * (m[2] * 3600 + m[3] * 60) : 0;
    })();
    const daysOf = (id) => daily.filter((r) => r.devIDNO === id);
    const tripsOf = (id) => data.features.filter((f) => f.properties.kind === 'trip' && f.properties.devIDNO === id);
    let page;
    const problems = [];

    before(async () => {
      page = await browser().newPage();
      await page.setViewport({ width: 1400, height: 1000 });
      await page.emulateTimezone('America/St_Johns');
      await watchOffline(page, url, problems);
      page.on('dialog', async (d) => { problems.push(`dialog ${d.message()}`); await d.dismiss(); });
      await page.goto(url, { waitUntil: 'load' });
      await page.waitForFunction('window.gorvaneReady === true', { timeout: 20000 });
    });
    after(async () => { if (page) await page.close(); });

    // A view drawn: the count of views moves on once it is on screen.
    async function act(fn, ...rest) {
      const before = await page.evaluate(() => window.gorvane.views);
      await fn(...rest);
      await page.waitForFunction((n) => window.gorvane.views > n, { timeout: 10000 }, before);
      return page.evaluate(shown);
    }

    if (dailyCsv) {
      test('#gorvane-daily holds the rows of --daily, number cells with their own text', () => {
        const rows = csvRows(dailyCsv);
        // A JSON text holds no line break but between values.
        assert.equal(dailyText.replace(/\n/g, ''), '[' + rows.map(jsonOfRow).join(',') + ']');
      });
    }

    test('every device has its days, in the order of the devices', () => {
      const ids = [];
      for (const r of daily) if (ids[ids.length - 1] !== r.devIDNO) ids.push(r.devIDNO);
      assert.deepEqual(ids, devices.map((d) => d.devIDNO));
    });

    if (fleet) {
      test('the vehicles\' table: a row per vehicle with the sums of its days, and the fleet\'s; ' +
           'the distance each vehicle\'s own total, the fleet\'s rounded once', async () => {
        const t = await page.evaluate(() => ({
          head: [...document.querySelectorAll('#vehicles thead th')].map((th) => th.dataset.col),
          rows: [...document.querySelectorAll('#vehicles tbody tr')].map((tr) => [...tr.cells].map((td) => td.textContent)),
          whole: [...document.querySelectorAll('#vehicles tfoot td')].map((td) => td.textContent),
        }));
        const expect = (rows, name) => ({
          devIDNO: name, days: String(rows.length), driveKm: sum(rows, 'driveKm', 3),
          movingHours: (rows.reduce((a, r) => a + r.movingSeconds, 0) / 3600).toFixed(1),
          stoppedHours: (rows.reduce((a, r) => a + r.stoppedSeconds, 0) / 3600).toFixed(1),
          fuelUsed: sum(rows, 'fuelUsed', 2), fills: sum(rows, 'fills', 0), fuelFilled: sum(rows, 'fuelFilled', 2),
          drains: sum(rows, 'drains', 0), fuelDrained: sum(rows, 'fuelDrained', 2),
          maxSpeed: Math.max(...rows.map((r) => r.maxSpeed)).toFixed(1),
        });
        assert.equal(t.rows.length, devices.length);
        t.rows.forEach((cells, i) => {
          const want = expect(daysOf(devices[i].devIDNO), devices[i].devIDNO);
          want.driveKm = devices[i].totals.driveKm;
          t.head.forEach((k, c) => { if (k !== 'color') assert.equal(cells[c], want[k], `vehicle ${i} ${k}`); });
        });
        const whole = expect(daily, 'Whole fleet');
        whole.driveKm = series.driveKm !== undefined ? series.driveKm
          : (devices.reduce((a, d) => a + Math.round(Number(d.totals.driveKm) * 1000), 0) / 1000).toFixed(3);
        t.head.forEach((k, c) => { if (k !== 'color') assert.equal(t.whole[c], whole[k], `the fleet's ${k}`); });
      });

      test('the header\'s distance is the fleet row\'s, one figure', async () => {
        const t = await page.evaluate(() => {
          const c = [...document.querySelectorAll('#vehicles thead th')].findIndex((th) => th.dataset.col === 'driveKm');
          const box = [...document.querySelectorAll('#totals .total')].find((b) => b.querySelector('dt').textContent === 'Distance driven');
          return { row: document.querySelectorAll('#vehicles tfoot td')[c].textContent, header: box.querySelector('dd').firstChild.textContent };
        });
        assert.equal(t.header, t.row + ' km');
        if (series.driveKm !== undefined) assert.equal(t.row, series.driveKm);
      });

      test('a click on a heading sorts the vehicles by it, a second click the other way', async () => {
        const km = async () => page.$$eval('#vehicles tbody tr', (trs) => {
          const c = [...document.querySelectorAll('#vehicles thead th')].findIndex((th) => th.dataset.col === 'driveKm');
          return trs.map((tr) => Number(tr.cells[c].textContent));
        });
        await page.click('#vehicles thead th[data-col="driveKm"]');
        const down = await km();
        assert.deepEqual(down, [...down].sort((a, b) => b - a));
        await page.click('#vehicles thead th[data-col="driveKm"]');
        const up = await km();
        assert.deepEqual(up, [...down].reverse());
      });

      test('the fleet\'s map: a line per vehicle in its own colour, no dots; every drain listed, the largest loss first', async () => {
        const s = await page.evaluate(shown);
        assert.equal(s.view.device, null);
        assert.equal(s.lines.length, devices.length);
        assert.equal(new Set(s.lines.map((l) => l[4])).size, devices.length, 'two vehicles share a colour');
        assert.equal(s.dots, 0, 'dots on the fleet\'s map');
        assert.ok(s.tripsHidden, 'the trips table shows at fleet level');
        const drains = data.features.filter((f) => f.properties.kind === 'drain').map((f) => f.properties)
          .sort((a, b) => a.change - b.change || (a.start < b.start ? -1 : a.start > b.start ? 1 : 0));
        const rows = await page.$$eval('#drains tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
        assert.deepEqual(rows, drains.map((p) => [p.devIDNO, p.start.replace('T', ' '), `${p.lat.toFixed(6)}, ${p.lng.toFixed(6)}`,
          p.before.toFixed(2), p.after.toFixed(2), p.change.toFixed(2)]));
        const fills = await page.$$eval('#fills tbody tr', (trs) => trs.length);
        assert.equal(fills, data.features.filter((f) => f.properties.kind === 'fill').length);
      });

      test('clicking a vehicle shows it alone: its lines, stops, charts, trips and days', async () => {
        const i = devices.length - 1, dev = devices[i];
        const s = await act(() => page.click(`#vehicles tbody tr[data-device="${i}"]`));
        assert.deepEqual(s.view, { device: i, date: null });
        const b = boundsOf(dev.track, -Infinity, Infinity), eps = 1e-6;
        assert.ok(s.lines.length > 0);
        for (const l of s.lines) {
          assert.ok(l[0] >= b.s - eps && l[1] >= b.w - eps && l[2] <= b.n + eps && l[3] <= b.e + eps,
                    `a line at ${l} outside vehicle ${dev.devIDNO}'s track ${JSON.stringify(b)}`);
        }
        const stops = data.features.filter((f) => f.properties.devIDNO === dev.devIDNO && f.properties.kind !== 'trip');
        assert.equal(s.dots, stops.length, 'its stops and fuel events');
        assert.equal(s.charts, 3);
        const startCol = s.tripCols.indexOf('start');
        assert.deepEqual(s.trips.map((r) => r[startCol]), tripsOf(dev.devIDNO).map((f) => f.properties.start.replace('T', ' ')));
        assert.ok(!s.daysHidden);
        assert.deepEqual(s.days.map((r) => r[s.dayCols.indexOf('date')]), daysOf(dev.devIDNO).map((r) => r.date));
        const picked = await page.$$eval('#vehicles tbody tr.picked', (trs) => trs.map((tr) => tr.dataset.device));
        assert.deepEqual(picked, [String(i)]);
      });

      test('a drain clicked shows its vehicle and the drain on the map', async () => {
        const drains = data.features.filter((f) => f.properties.kind === 'drain');
        if (drains.length === 0) return;
        await page.$eval('#drains', (t) => t.scrollIntoView());
        const top = drains.map((f) => f.properties)
          .sort((a, b) => a.change - b.change || (a.start < b.start ? -1 : a.start > b.start ? 1 : 0))[0];
        const s = await act(() => page.click('#drains tbody tr:first-child'));
        assert.equal(devices[s.view.device].devIDNO, top.devIDNO);
        await page.waitForFunction((lat, lng) => window.gorvane.map.getBounds().contains([lat, lng]) &&
          window.gorvane.map.getZoom() >= 16, { timeout: 5000 }, top.lat, top.lng);
      });
    }

    test('clicking a day shows that day alone; clicking it again shows every day', async () => {
      const index = fleet ? 0 : 0, dev = devices[index];
      const days = daysOf(dev.devIDNO);
      if (days.length < 2) return;
      if (fleet) await act(() => page.click(`#vehicles tbody tr[data-device="${index}"]`));
      const day = days[1];
      await page.$eval('#days', (t) => t.scrollIntoView());
      const s = await act(() => page.click(`#days tbody tr[data-date="${day.date}"]`));
      assert.deepEqual(s.view, { device: index, date: day.date });
      const from = Date.UTC(...day.date.split('-').map((x, k) => Number(x) - (k === 1 ? 1 : 0))) / 1000 - offset;
      const b = boundsOf(dev.track, from, from + 86400), eps = 1e-6;
      assert.ok(isFinite(b.s), 'the day has no place');
      for (const l of s.lines) {
        assert.ok(l[0] >= b.s - eps && l[1] >= b.w - eps && l[2] <= b.n + eps && l[3] <= b.e + eps,
                  `a line at ${l} outside the day's track ${JSON.stringify(b)}`);
      }
      for (const [min, max] of s.chartX) assert.ok(min >= from && max < from + 86400, `a chart spans ${min}–${max}`);
      const startCol = s.tripCols.indexOf('start');
      const want = tripsOf(dev.devIDNO).map((f) => f.properties.start)
        .filter((t) => { const x = Date.parse(t.endsWith('Z') ? t : t + 'Z') / 1000; return x >= from && x < from + 86400; });
      assert.ok(want.length > 0);
      assert.deepEqual(s.trips.map((r) => r[startCol]), want.map((t) => t.replace('T', ' ')));
      const again = await act(() => page.click(`#days tbody tr[data-date="${day.date}"]`));
      assert.deepEqual(again.view, { device: index, date: null });
      assert.equal(again.trips.length, tripsOf(dev.devIDNO).length);
    });

    if (fleet) {
      test('the way back shows the whole fleet again', async () => {
        await page.$eval('#back', (b) => b.scrollIntoView());
        let s = await page.evaluate(shown);
        while (s.view.device !== null) s = await act(() => page.click('#back'));
        assert.equal(s.lines.length, devices.length);
        assert.equal(s.dots, 0);
        assert.equal(s.charts, 0);
      });

      if (pageIndex === 0 && screenshot) {
        test('screenshot', async () => {
          await page.evaluate(() => window.scrollTo(0, 0));
          await new Promise((r) => setTimeout(r, 400));
          fs.mkdirSync(path.dirname(path.resolve(screenshot)), { recursive: true });
          await page.screenshot({ path: screenshot, fullPage: true });
        });
      }
    }

    test('the table of files gets a row for every file once it is in view, those made after the page is ready too', async () => {
      await page.$eval('#files-panel', (p) => p.scrollIntoView());
      await page.waitForFunction((n) => document.querySelectorAll('#summary tbody tr').length >= n,
        { timeout: 20000 }, series.files.length).catch(() => {});
      const paths = await page.$$eval('#summary tbody tr', (trs) => trs.map((tr) => tr.cells[0].textContent));
      assert.deepEqual(paths, series.files.map((f) => f.path));
    });

    test('file names stay text, and nothing went wrong along the way', async () => {
      const r = await page.evaluate(() => ({ text: document.body.textContent, bold: document.querySelectorAll('b').length }));
      for (const f of series.files) assert.ok(r.text.includes(f.path), `${f.path} is not in the page as text`);
      assert.equal(r.bold, 0, 'markup from a file name became an element');
      assert.deepEqual(problems, []);
    });
  });
});
