// The start of the page: reads the data, makes the map and the views, the
// fleet's tables and the files' table, and shows the first view.

function build() {
  performance.mark('gorvane:start');
  const report = readReport();
  const { series, daily, devices, files, data, fleet } = report;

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
  filesTable(files, fleet);

  document.getElementById('back').addEventListener('click', () => {
    const v = gorvane.view;
    if (v && v.date) page.show(v.device, null);
    else page.showFleet();
  });

  // The first view: the fleet, or every device of the page.
  page.show(fleet ? null : 0, null);

  performance.mark('gorvane:tables');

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
  const fillFiles = () => fillTable('summary', summaryRows, summaryKeys.map((k) => [k, SUMMARY_LABELS[k] || k]),
    (row, k) => (row[k] === null || row[k] === undefined ? '' : String(row[k])), null, null);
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
}

function start() {
  try {
    build();
  } catch (e) {
    const main = document.querySelector('main');
    const box = el('p', 'error', 'This report could not be drawn: ' + (e && e.message ? e.message : String(e)));
    if (main) main.prepend(box);
    throw e;
  }
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
