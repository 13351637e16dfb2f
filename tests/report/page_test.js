#!/usr/bin/env node
// The report page's languages and its playback, in headless Chromium, offline.
//
//   node tests/report/page_test.js [--screenshot FILE.png] ONE.html ZH.html EN.html FLEET.html
//
// ONE: a one-vehicle page that leaves the language to the browser, with a gap
// of a night between its two files; ZH and EN: pages whose language the
// export fixed (--lang); FLEET: a fleet's page. The screenshot is ONE in
// Chinese, playing back. Exit status 77 when Chromium or the npm packages
// (npm ci) are missing.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');

const { pageArguments, sharedBrowser } = require('./browser.js');
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');

const { screenshot, pages } = pageArguments('page_test.js [--screenshot FILE.png] ONE.html ZH.html EN.html FLEET.html');
assert.equal(pages.length, 4, 'four pages: ONE ZH EN FLEET');
const [onePage, zhPage, enPage, fleetPage] = pages;

// The series of a page, with a fleet's steps added up to their values.
function readSeries(file) {
  const html = fs.readFileSync(file, 'utf8');
  const m = /<script type="application\/json" id="gorvane-series">([\s\S]*?)<\/script>/.exec(html);
  const series = JSON.parse(m[1]);
  for (const d of series.devices) {
    for (const cols of [d.track, d.chart]) {
      for (const k of cols.deltas || []) {
        let v = 0;
        cols[k] = cols[k].map((x) => (x === null ? null : (v += x)));
      }
      delete cols.deltas;
    }
  }
  if (series.files && !Array.isArray(series.files)) {
    const { columns, rows } = series.files;
    series.files = rows.map((row) => ({ path: row[columns.indexOf('path')], devIDNO: row[columns.indexOf('devIDNO')] }));
  }
  return series;
}

const browser = sharedBrowser();

// A page opened with the browser's languages set to `languages`.
async function open(file, languages) {
  const page = await browser().newPage();
  await page.setViewport({ width: 1400, height: 1000 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.setRequestInterception(true);
  const url = pathToFileURL(path.resolve(file)).href;
  page.on('request', (req) => (req.url() === url || req.url().startsWith('data:') ? req.continue() : req.abort('internetdisconnected')));
  await page.evaluateOnNewDocument((langs) => {
    Object.defineProperty(navigator, 'languages', { get: () => langs });
    Object.defineProperty(navigator, 'language', { get: () => langs[0] });
  }, languages);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction('window.gorvaneReady === true', { timeout: 20000 });
  page.gorvaneErrors = errors;
  return page;
}

// Everything of the page a reader sees or hears: its title, its text (the
// licences' own legal text and the language switch's names of the languages
// apart), a popup's, and the titles and labels of its elements.
async function readerText(page) {
  return page.evaluate(async () => {
    const g = window.gorvane;
    const m = (g.markers.stops[0] || g.markers.fuel[0]);
    if (m) m.fire('click');
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const skip = [...document.querySelectorAll('.licences pre, #lang-switch button')];
    const hidden = skip.map((e) => [e, e.style.display]);
    for (const e of skip) e.style.display = 'none';
    const parts = [document.title, document.body.innerText];
    for (const e of document.querySelectorAll('[title], [aria-label]')) {
      if (skip.some((s) => s.contains(e))) continue;
      // A column's title is the data's own name of it (its CSV column).
      if (e.tagName === 'TH' && e.getAttribute('title') === e.dataset.col) continue;
      parts.push(e.getAttribute('title') || '', e.getAttribute('aria-label') || '');
    }
    for (const [e, d] of hidden) e.style.display = d;
    return { lang: document.documentElement.lang, text: parts.join('\n') };
  });
}

// The data's own texts and identifiers, which either language shows as they are.
function identifiers(series) {
  const ids = new Set(['Gorvane', 'gorvane-export', 'Leaflet', 'uPlot', 'OpenStreetMap', 'JavaScript', 'GPS', 'UTC',
    'km/h', 'km']);
  for (const d of series.devices) ids.add(String(d.devIDNO));
  for (const f of series.files) ids.add(f.path);
  return [...ids].sort((a, b) => b.length - a.length);
}

const CJK = /[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]/;

function assertLanguage(got, want, series, what) {
  assert.equal(got.lang, want === 'zh' ? 'zh-CN' : 'en', `${what}: <html lang>`);
  if (want === 'en') {
    const m = CJK.exec(got.text);
    assert.ok(!m, `${what}: Chinese in the English page: …${m && got.text.slice(Math.max(0, m.index - 30), m.index + 30)}…`);
    return;
  }
  let text = got.text;
  for (const id of identifiers(series)) text = text.split(id).join(' ');
  const latin = text.match(/[A-Za-z]+/g) || [];
  assert.deepEqual(latin, [], `${what}: English in the Chinese page`);
  assert.ok(CJK.test(got.text), `${what}: no Chinese`);
}

describe('the page\'s language', () => {
  // page, the browser's languages, the language the page opens in
  const cases = [
    [onePage, ['zh-CN', 'en'], 'zh'],
    [onePage, ['en-US', 'zh-CN'], 'en'],
    [onePage, ['fr-FR', 'zh-TW'], 'zh'],
    [onePage, ['de-DE'], 'en'],
    [zhPage, ['en-US'], 'zh'],
    [enPage, ['zh-CN'], 'en'],
    [fleetPage, ['zh'], 'zh'],
    [fleetPage, ['en-GB'], 'en'],
  ];
  for (const [file, languages, want] of cases) {
    test(`${path.basename(file)} with ${languages.join(',')} speaks ${want}, and only it`, async () => {
      const series = readSeries(file);
      const page = await open(file, languages);
      try {
        assertLanguage(await readerText(page), want, series, 'first view');
        // A vehicle of the fleet, a day of the vehicle: their texts too.
        const g = await page.evaluate(() => ({ fleet: window.gorvane.series.devices.length > 1 }));
        if (g.fleet) await page.evaluate(() => window.gorvane.pickVehicle(0));
        const day = await page.$('#days tbody tr');
        if (day) await day.click();
        assertLanguage(await readerText(page), want, series, 'a vehicle\'s day');
        assert.deepEqual(page.gorvaneErrors, []);
      } finally {
        await page.close();
      }
    });
  }

  test('the switch changes the language at once, in place, and stores nothing', async () => {
    for (const file of [onePage, fleetPage]) {
      const series = readSeries(file);
      const page = await open(file, ['en-US']);
      try {
        const before = await page.evaluate(() => {
          window.notReloaded = true;
          const g = window.gorvane;
          const c = g.map.getCenter();
          if (g.playback) g.playback.seek(g.playback.period.from + 1000);
          return { center: [c.lat, c.lng], zoom: g.map.getZoom(), played: g.playback ? g.playback.time : null };
        });
        await page.click('#lang-switch button[data-lang="zh"]');
        assertLanguage(await readerText(page), 'zh', series, `${path.basename(file)} switched to Chinese`);
        const after = await page.evaluate(() => {
          const c = window.gorvane.map.getCenter();
          return {
            notReloaded: window.notReloaded === true,
            center: [c.lat, c.lng],
            zoom: window.gorvane.map.getZoom(),
            stored: localStorage.length + sessionStorage.length + document.cookie.length,
            pressed: document.querySelector('#lang-switch [aria-pressed="true"]').dataset.lang,
            played: window.gorvane.playback ? window.gorvane.playback.time : null,
          };
        });
        assert.deepEqual(after, {
          notReloaded: true, center: before.center, zoom: before.zoom, stored: 0, pressed: 'zh', played: before.played,
        });
        await page.click('#lang-switch button[data-lang="en"]');
        assertLanguage(await readerText(page), 'en', series, `${path.basename(file)} switched back`);
        assert.deepEqual(page.gorvaneErrors, []);
      } finally {
        await page.close();
      }
    }
  });
});

describe('playback', () => {
  const series = readSeries(onePage);
  const dev = series.devices[0];
  const chart = dev.chart, track = dev.track;
  let page;

  before(async () => { page = await open(onePage, ['zh-CN']); });
  after(async () => { if (page) await page.close(); });

  // The record of time t: the last at or before it.
  const recordAt = (t) => {
    let i = 0;
    while (i + 1 < chart.t.length && chart.t[i + 1] <= t) i++;
    return i;
  };
  // The place of the track at time t, between its two places around t.
  const placeAt = (t) => {
    const ts = track.t;
    let i = ts.findIndex((x) => x >= t);
    if (i < 0) i = ts.length - 1;
    if (ts[i] === t || i === 0) return [track.lat[i] / 1e6, track.lng[i] / 1e6];
    const f = (t - ts[i - 1]) / (ts[i] - ts[i - 1]);
    return [(track.lat[i - 1] + (track.lat[i] - track.lat[i - 1]) * f) / 1e6,
      (track.lng[i - 1] + (track.lng[i] - track.lng[i - 1]) * f) / 1e6];
  };
  const panelOf = (i) => ({
    time: new Date(chart.t[i] * 1000).toISOString().slice(0, 19).replace('T', ' '),
    speed: (chart.speed[i] / 10).toFixed(1) + ' km/h',
    fuel: chart.fuel[i] ? (chart.fuel[i] / 100).toFixed(2) : '–',
    mileage: (chart.mileage[i] / 1000).toFixed(3) + ' km',
  });
  const state = () => page.evaluate(() => {
    const p = window.gorvane.playback;
    const ll = p.marker.getLatLng();
    const dd = [...document.querySelectorAll('#playback .playback-panel dd')].map((d) => d.textContent);
    const cursors = window.gorvane.charts.map((u) => {
      const c = u.over.querySelector('.playback-cursor');
      const x = /translateX\(([-\d.e]+)px\)/.exec(c.style.transform);
      return { shown: c.style.display === 'block', x: x ? Number(x[1]) : null, want: u.valToPos(p.time, 'x') };
    });
    return {
      time: p.time, playing: p.playing, at: [ll.lat, ll.lng],
      panel: { time: dd[0], speed: dd[1], fuel: dd[2], mileage: dd[3] }, cursors,
    };
  });
  const near = (a, b) => Math.abs(a[0] - b[0]) < 1e-7 && Math.abs(a[1] - b[1]) < 1e-7;
  // Where the marker belongs at t: on the track at t, or across a gap (the
  // journey's stop time, 180 s here) where the record before it was.
  const placeOfMarker = (t) => {
    const i = recordAt(t);
    const jumps = i + 1 < chart.t.length && chart.t[i + 1] - chart.t[i] > 180 && t < chart.t[i + 1];
    return placeAt(jumps ? chart.t[i] : t);
  };

  test('the panel shows the record of the time and the marker stands on the track there', async () => {
    const n = chart.t.length;
    // Records' own times and times between records, across the whole period.
    const times = [];
    for (const i of [0, 1, Math.floor(n / 3), Math.floor(n / 2), n - 2]) {
      times.push(chart.t[i], chart.t[i] + (chart.t[i + 1] - chart.t[i]) / 2);
    }
    times.push(chart.t[n - 1]);
    for (const t of times) {
      await page.evaluate((t) => window.gorvane.playback.seek(t), t);
      const s = await state();
      assert.deepEqual(s.panel, panelOf(recordAt(t)), `panel at ${t}`);
      assert.ok(near(s.at, placeOfMarker(t)), `marker at ${t}: ${s.at}`);
      for (const c of s.cursors) assert.ok(c.shown && Math.abs(c.x - c.want) < 0.5, `chart cursor at ${t}: ${JSON.stringify(c)}`);
    }
  });

  test('across a gap the marker waits at the last record and jumps', async () => {
    let g = 1;
    while (chart.t[g] - chart.t[g - 1] <= 3600) g++;
    const last = chart.t[g - 1], next = chart.t[g];
    for (const t of [last + 60, (last + next) / 2, next - 1]) {
      await page.evaluate((t) => window.gorvane.playback.seek(t), t);
      const s = await state();
      assert.ok(near(s.at, placeAt(last)), `in the gap at ${t} the marker moved: ${s.at}`);
      assert.deepEqual(s.panel, panelOf(g - 1));
    }
    await page.evaluate((t) => window.gorvane.playback.seek(t), next);
    assert.ok(near((await state()).at, placeAt(next)), 'the marker did not jump to the next record');
  });

  test('playing moves the marker along the track in time order; pause stops it', async () => {
    await page.evaluate((t) => { const p = window.gorvane.playback; p.seek(t); p.setSpeed(600); p.play(); }, chart.t[0]);
    const seen = [];
    for (let k = 0; k < 8; k++) {
      await page.waitForFunction((t) => window.gorvane.playback.time > t, { timeout: 10000 }, seen.length ? seen[seen.length - 1].time : chart.t[0]);
      seen.push(await state());
    }
    for (let k = 0; k < seen.length; k++) {
      const s = seen[k];
      if (k > 0) assert.ok(s.time > seen[k - 1].time, 'time went back');
      assert.ok(s.playing);
      assert.deepEqual(s.panel, panelOf(recordAt(s.time)), `panel at ${s.time}`);
      assert.ok(near(s.at, placeOfMarker(s.time)), `marker at ${s.time}: ${s.at}`);
    }
    await page.evaluate(() => window.gorvane.playback.pause());
    const paused = await state();
    await new Promise((r) => setTimeout(r, 400));
    const later = await state();
    assert.equal(later.playing, false);
    assert.equal(later.time, paused.time, 'the marker moved while paused');
    assert.deepEqual(later.at, paused.at);
    assert.ok(near(later.at, placeOfMarker(later.time)), 'the marker is off the track');
    assert.deepEqual(later.panel, panelOf(recordAt(later.time)));
  });

  test('Space plays and pauses, the arrows step one record', async () => {
    const i = 5;
    await page.evaluate((t) => window.gorvane.playback.seek(t), chart.t[i]);
    await page.focus('#map');
    const center = () => page.evaluate(() => { const c = window.gorvane.map.getCenter(); return [c.lat, c.lng]; });
    const before = await center();
    await page.keyboard.press('ArrowRight');
    let s = await state();
    assert.deepEqual([s.time, s.panel], [chart.t[i + 1], panelOf(i + 1)]);
    assert.deepEqual(await center(), before, 'the arrow panned the map as well');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    s = await state();
    assert.deepEqual([s.time, s.panel], [chart.t[i - 1], panelOf(i - 1)]);
    await page.keyboard.press('Space');
    assert.equal((await state()).playing, true);
    await page.keyboard.press('Space');
    assert.equal((await state()).playing, false);
  });

  test('the stops, fills and drains passed are highlighted', async () => {
    const first = await page.evaluate(() => {
      const g = window.gorvane;
      const ms = g.markers.stops.concat(g.markers.fuel);
      return ms.length;
    });
    assert.ok(first > 0, 'the page has no stops or fuel events');
    const lit = (t) => page.evaluate((t) => {
      window.gorvane.playback.seek(t);
      const g = window.gorvane;
      return g.markers.stops.concat(g.markers.fuel).filter((m) => m.options.color !== '#ffffff').length;
    }, t);
    assert.equal(await lit(chart.t[0]), 0);
    assert.equal(await lit(chart.t[chart.t.length - 1]), first);
  });

  if (screenshot) {
    test('screenshot', async () => {
      await page.evaluate((t) => window.gorvane.playback.seek(t), chart.t[Math.floor(chart.t.length / 4)]);
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({ path: screenshot, clip: { x: 0, y: 0, width: 1400, height: 1000 } });
    });
  }
});
