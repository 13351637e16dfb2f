// The start of the page: reads the data, makes the map and the views, the
// fleet's tables and the files' table, and shows the first view.

function build() {
  performance.mark('gorvane:start');
  const report = readReport();
  const { series, daily, devices, files, data, fleet } = report;
  language = chooseLanguage(series.lang);
  showLanguage();

  performance.mark('gorvane:data');
  writeHeader(series, devices, files);
  document.body.classList.toggle('fleet', fleet);

  report.placeData = readPlaceData(report);
  const page = Object.assign({ report, current: null }, createMap(series));
  drawPlaces(page.map, report.placeData);
  const gorvane = page.gorvane = window.gorvane = {
    map: page.map, hoverMarker: page.hoverMarker, data, series, daily, markers: { stops: [], fuel: [] }, charts: [],
    view: null, views: 0,
    places: report.placeData ? report.placeData.places.map((f) => f.properties.name) : [],
  };
  addViews(page);
  if (fleet) fleetTables(page);
  const relabelFiles = filesTable(files, fleet);

  document.getElementById('back').addEventListener('click', () => {
    const v = gorvane.view;
    if (v && v.date) page.show(v.device, null);
    else page.showFleet();
  });

  // The first view: the fleet, or every device of the page.
  page.show(fleet ? null : 0, null);

  performance.mark('gorvane:tables');

  // The switch of languages: the page again in the other, where it is.
  page.setLanguage = (l) => {
    if (l === language || !TEXTS[l]) return;
    language = l;
    showLanguage();
    writeHeader(series, devices, files);
    page.relabelMap();
    if (fleet) {
      for (const id of ['vehicles', 'drains', 'fills']) emptyTable(id);
      fleetTables(page);
    }
    relabelFiles();
    const center = page.map.getCenter(), zoom = page.map.getZoom();
    const v = gorvane.view;
    const played = gorvane.playback ? gorvane.playback.time : null;
    page.show(v.device, v.date);
    page.map.setView(center, zoom, { animate: false });
    if (played !== null && gorvane.playback) gorvane.playback.seek(played);
  };
  gorvane.setLanguage = page.setLanguage;
  document.getElementById('lang-switch').addEventListener('click', (e) => {
    const b = e.target.closest('button[data-lang]');
    if (b) page.setLanguage(b.dataset.lang);
  });

  // Keep the charts as wide as their boxes.
  let resizeTimer = 0;
  window.addEventListener('resize', () => {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => {
      for (const u of gorvane.charts) u.setSize({ width: Math.max(300, u.gorvaneBox.clientWidth), height: 150 });
    }, 100);
  });

  // Ready once the map's canvas and the charts have drawn.
  requestAnimationFrame(() => requestAnimationFrame(() => {
    performance.mark('gorvane:ready');
    window.gorvaneReady = true;
    whenIdle(addLaterRows);
  }));
}

// The files' table: each file's summary as the export wrote it.
function filesTable(files, fleet) {
  const summaryRows = files.map((f) => Object.assign({ path: f.path, devIDNO: f.devIDNO }, f.summary || {}));
  const summaryKeys = [];
  for (const r of summaryRows) for (const k of Object.keys(r)) if (!summaryKeys.includes(k)) summaryKeys.push(k);
  const summaryTable = document.getElementById('summary');
  summaryTable.dataset.lasting = '1';
  let filled = false;
  const fillFiles = () => { filled = true; fillTable('summary', summaryRows, summaryKeys.map((k) => [k, heading('file', k)]),
    (row, k) => (row[k] === null || row[k] === undefined ? '' : String(row[k])), null, null); };
  // A fleet's table of files, at the foot of its page, is made when it
  // comes near the window: until then the page stays small for the map
  // and for picking a vehicle.
  if (fleet && typeof IntersectionObserver === 'function') {
    const near = new IntersectionObserver((entries) => {
      if (!entries.some((e) => e.isIntersecting)) return;
      near.disconnect();
      fillFiles();
      if (window.gorvaneReady) whenIdle(addLaterRows);
    }, { rootMargin: '600px 0px' });
    near.observe(document.getElementById('files-panel'));
  } else {
    fillFiles();
  }
  // In another language: the headings again, if the table is made.
  return () => {
    if (!filled) return;
    emptyTable('summary');
    fillFiles();
  };
}

// The page's fixed texts (those marked data-text, data-label) in its
// language, the html element's lang and the switch's pressed button.
function showLanguage() {
  document.documentElement.lang = htmlLang(language);
  document.querySelectorAll('[data-text]').forEach((e) => {
    const args = e.dataset.args ? e.dataset.args.split('|') : [];
    e.textContent = T(e.dataset.text, ...args);
  });
  document.querySelectorAll('[data-label]').forEach((e) => e.setAttribute('aria-label', T(e.dataset.label)));
  document.querySelectorAll('#lang-switch button').forEach((b) => {
    b.setAttribute('aria-pressed', String(b.dataset.lang === language));
  });
}

function start() {
  try {
    build();
  } catch (e) {
    const main = document.querySelector('main');
    const box = el('p', 'error', T('failed') + (e && e.message ? e.message : String(e)));
    if (main) main.prepend(box);
    throw e;
  }
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
