// The report page: draws the map, the charts and the tables from the two data
// scripts gorvane-export writes into the page (#gorvane-data, #gorvane-series).
// Every text that comes from the data goes into the page as text, never as markup.
(function () {
  'use strict';

  // ---- Reading the data ------------------------------------------------------

  // The source text of every number in the features' properties, so that a
  // table shows "45.60" as the export wrote it, not "45.6". Each feature's
  // properties text is found once; its numbers' texts are read when a cell
  // first needs them (a long report's rows are made a chunk at a time).
  const propertiesSource = new WeakMap();
  const numberTexts = new WeakMap();

  function readData(text) {
    const data = JSON.parse(text);
    findPropertiesTexts(text, (data && data.features) || []);
    return data;
  }

  // A fleet's features as gorvane-export writes them: one to a line, each
  // device's together, as many as the device's "features" says. Returns each
  // device's lines, or null when the text is not laid out so (it is then
  // read whole).
  function featureLines(text, devices) {
    if (devices.length < 2 || !devices.every((d) => Number.isInteger(d.features) && d.features >= 0)) return null;
    const lines = text.split('\n');
    const total = devices.reduce((a, d) => a + d.features, 0);
    if (total === 0 || lines.length !== total + 1 || lines[0] !== '{"type":"FeatureCollection","features":[') return null;
    for (let i = 1; i < lines.length; i++) {
      const end = i === total ? ']}' : ',';
      const line = lines[i];
      if (!line.endsWith(end)) return null;
      lines[i] = line.slice(0, line.length - end.length);
    }
    let at = 1;
    return devices.map((d) => lines.slice(at, (at += d.features)));
  }

  // One feature of such a line, with its properties' own text.
  function readFeature(line) {
    const f = JSON.parse(line);
    const m = /"properties":(\{[^{}]*\})/.exec(line);
    if (m && f && f.properties) propertiesSource.set(f.properties, m[1]);
    return f;
  }

  // Whether a line of a fleet's data is a fuel event: the text can only
  // stand so outside strings, where every quote is escaped.
  function isFuelLine(line) {
    return line.includes('"kind":"drain"') || line.includes('"kind":"fill"');
  }

  // Each feature's properties object as written. A properties object whose
  // strings hold braces is not found this way; it and those after it do not
  // match their own text and fall back to the columns' decimals.
  function findPropertiesTexts(text, features) {
    const re = /"properties":(\{[^{}]*\})/g;
    for (const f of features) {
      const m = re.exec(text);
      if (!m || !f || !f.properties) return;
      propertiesSource.set(f.properties, m[1]);
    }
  }

  // The source texts of one properties object's numbers (where the browser
  // gives them), or null when its text is not its own.
  function numberTextsOf(q) {
    let texts = numberTexts.get(q);
    if (texts !== undefined) return texts;
    texts = null;
    const source = propertiesSource.get(q);
    if (source !== undefined) {
      const found = Object.create(null);
      try {
        const p = JSON.parse(source, function (key, value, context) {
          if (typeof value === 'number' && context && typeof context.source === 'string') found[key] = context.source;
          return value;
        });
        if (p.path === q.path && p.start === q.start && p.kind === q.kind) texts = found;
      } catch (e) {
        texts = null;
      }
    }
    numberTexts.set(q, texts);
    return texts;
  }

  function readSeries() {
    const series = JSON.parse(document.getElementById('gorvane-series').textContent);
    // A fleet's files come as rows under one list of columns.
    const f = series.files;
    if (f && !Array.isArray(f) && Array.isArray(f.columns) && Array.isArray(f.rows)) {
      series.files = f.rows.map((row) => {
        const file = { path: null, devIDNO: null, summary: {} };
        f.columns.forEach((k, i) => {
          if (k === 'path' || k === 'devIDNO') file[k] = row[i];
          else if (i < row.length) file.summary[k] = row[i];
        });
        return file;
      });
    }
    for (const d of series.devices || []) {
      addUpSteps(d.track);
      addUpSteps(d.chart);
    }
    return series;
  }

  // Columns written as their first value and the steps from one value to the
  // next (those named in "deltas") back to their values; a null is skipped.
  function addUpSteps(cols) {
    if (!cols || !Array.isArray(cols.deltas)) return;
    for (const k of cols.deltas) {
      const a = cols[k];
      if (!Array.isArray(a)) continue;
      let v = 0;
      for (let i = 0; i < a.length; i++) {
        if (a[i] === null) continue;
        v += a[i];
        a[i] = v;
      }
    }
    delete cols.deltas;
  }

  // Decimals of the columns, for browsers that give no source text of numbers.
  const DECIMALS = {
    seconds: 0, startLat: 6, startLng: 6, endLat: 6, endLng: 6, lat: 6, lng: 6,
    gpsKm: 3, mileageKm: 3, maxSpeed: 1, avgSpeed: 1,
    startFuel: 2, endFuel: 2, fuelUsed: 2, before: 2, after: 2, change: 2,
  };

  const TIME_COLUMNS = new Set(['start', 'end']);

  function cellText(props, key) {
    const v = props[key];
    if (v === null || v === undefined) return '';
    if (typeof v === 'number') {
      const texts = numberTextsOf(props);
      if (texts && texts[key] !== undefined) return texts[key];
      return key in DECIMALS ? v.toFixed(DECIMALS[key]) : String(v);
    }
    const s = String(v);
    return TIME_COLUMNS.has(key) ? s.replace('T', ' ') : s;
  }

  // "2019-12-25T08:00:00" (as recorded) or "...Z" (UTC): seconds on the same
  // scale as the series' t, which count the clock's own time as if it were UTC.
  function isoSeconds(s) {
    const m = /^(\d{4,})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)/.exec(s || '');
    if (!m) return null;
    return Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6]) / 1000;
  }

  function timeText(t) {
    return new Date(t * 1000).toISOString().slice(0, 19).replace('T', ' ');
  }

  function pad2(n) { return n < 10 ? '0' + n : String(n); }

  function durationText(seconds) {
    if (seconds === null || seconds === undefined || !isFinite(seconds)) return '';
    const s = Math.round(seconds);
    const h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60), r = s % 60;
    if (h > 0) return h + ' h ' + pad2(m) + ' min';
    if (m > 0) return m + ' min ' + pad2(r) + ' s';
    return r + ' s';
  }

  // Sums decimal texts ("24.042") exactly, in units of their last decimal.
  function sumDecimals(texts, decimals) {
    const scale = Math.pow(10, decimals);
    let sum = 0;
    for (const t of texts) {
      const v = parseFloat(t);
      if (isFinite(v)) sum += Math.round(v * scale);
    }
    return (sum / scale).toFixed(decimals);
  }

  // ---- Small DOM helpers (text only) -------------------------------------------

  function el(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined && text !== null) e.textContent = String(text);
    return e;
  }

  function setText(id, text) {
    const e = document.getElementById(id);
    if (e) e.textContent = text;
  }

  // ---- Speed bands of the track -----------------------------------------------

  const BANDS = [
    { below: 10, color: '#94a3b8', label: 'under 10 km/h' },
    { below: 30, color: '#38bdf8', label: '10–30' },
    { below: 50, color: '#2563eb', label: '30–50' },
    { below: 70, color: '#16a34a', label: '50–70' },
    { below: 90, color: '#ca8a04', label: '70–90' },
    { below: 110, color: '#ea580c', label: '90–110' },
    { below: Infinity, color: '#dc2626', label: '110 km/h and over' },
  ];

  function bandOf(speedTenths) {
    const v = (speedTenths || 0) / 10;
    for (let i = 0; i < BANDS.length; i++) if (v < BANDS[i].below) return i;
    return BANDS.length - 1;
  }

  const COLORS = { stop: '#475569', fill: '#059669', drain: '#dc2626', selection: '#f59e0b' };

  function validPlace(lat, lng) {
    return lat !== null && lng !== null && Math.abs(lat) <= 90e6 && Math.abs(lng) <= 180e6;
  }

  // The track between two times as runs of one speed band each: per band, a
  // list of lines, so that a whole band is one polyline however long the track.
  function trackRuns(track, from, to) {
    const runs = BANDS.map(() => []);
    const all = [];
    let run = null, runBand = -1, prev = null;
    const n = track.t.length;
    for (let i = 0; i < n; i++) {
      const t = track.t[i];
      if (t < from || t > to) { prev = null; runBand = -1; continue; }
      const lat = track.lat[i], lng = track.lng[i];
      if (!validPlace(lat, lng)) continue;
      const ll = L.latLng(lat / 1e6, lng / 1e6);  // shared by every line through this place
      all.push(ll);
      if (prev) {
        const b = bandOf(track.speed[i]);
        if (b !== runBand) { run = [prev]; runs[b].push(run); runBand = b; }
        run.push(ll);
      }
      prev = ll;
    }
    return { runs, all };
  }

  // Where the device was at time t: between the two nearest places of the track.
  function positionAt(track, t) {
    const ts = track.t;
    const n = ts.length;
    if (n === 0) return null;
    let lo = 0, hi = n;
    while (lo < hi) { const mid = (lo + hi) >> 1; if (ts[mid] < t) lo = mid + 1; else hi = mid; }
    const at = (i) => validPlace(track.lat[i], track.lng[i]) ? [track.lat[i] / 1e6, track.lng[i] / 1e6] : null;
    if (lo >= n) return at(n - 1);
    if (lo === 0 || ts[lo] === t) return at(lo);
    const a = at(lo - 1), b = at(lo);
    if (!a || !b) return a || b;
    const f = (t - ts[lo - 1]) / (ts[lo] - ts[lo - 1]);
    return [a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f];
  }

  // ---- The days (#gorvane-daily) -----------------------------------------------

  // One object per --daily row; a page without the script has no days.
  function readDaily() {
    const e = document.getElementById('gorvane-daily');
    if (!e) return [];
    const rows = JSON.parse(e.textContent);
    return Array.isArray(rows) ? rows.filter((r) => r && typeof r === 'object') : [];
  }

  // The decimals of the --daily table's number columns.
  const DAILY_DECIMALS = {
    records: 0, driveKm: 3, mileageKm: 3, maxSpeed: 1, movingSeconds: 0, stoppedSeconds: 0, trips: 0,
    fuelUsed: 2, fills: 0, fuelFilled: 2, drains: 0, fuelDrained: 2,
  };

  function dailyText(row, key) {
    const v = row[key];
    if (v === null || v === undefined) return '';
    if (typeof v === 'number') return key in DAILY_DECIMALS ? v.toFixed(DAILY_DECIMALS[key]) : String(v);
    return String(v);
  }

  // "+08:00" as seconds; 0 for times as recorded.
  function offsetSeconds(tz) {
    const m = /^([+-])(\d\d):?(\d\d)?$/.exec(tz || '');
    if (!m) return 0;
    return (m[1] === '-' ? -1 : 1) * (Number(m[2]) * 3600 + Number(m[3] || 0) * 60);
  }

  // A vehicle's colour on the fleet's map: distinct hues, then again darker.
  const VEHICLE_COLORS = [
    '#2563eb', '#dc2626', '#16a34a', '#9333ea', '#ea580c', '#0891b2', '#c026d3', '#65a30d',
    '#b45309', '#4f46e5', '#e11d48', '#0d9488', '#7c3aed', '#ca8a04', '#0284c7', '#be123c',
  ];
  function vehicleColor(i) {
    const base = VEHICLE_COLORS[i % VEHICLE_COLORS.length];
    if (Math.floor(i / VEHICLE_COLORS.length) % 2 === 0) return base;
    // Every second round of the palette a shade darker, so neighbours differ.
    const n = parseInt(base.slice(1), 16);
    const dark = (c) => Math.round(c * 0.62);
    return '#' + ((1 << 24) + (dark(n >> 16) << 16) + (dark((n >> 8) & 255) << 8) + dark(n & 255)).toString(16).slice(1);
  }

  // A device's track and chart records between two times (from inclusive, to
  // exclusive), for the view of one day.
  function sliceColumns(cols, from, to) {
    if (!cols || !cols.t) return cols;
    const t = cols.t;
    let a = 0, b = t.length;
    while (a < b && t[a] < from) a++;
    let e = a;
    while (e < b && t[e] < to) e++;
    const out = {};
    for (const k of Object.keys(cols)) out[k] = Array.isArray(cols[k]) ? cols[k].slice(a, e) : cols[k];
    return out;
  }

  // ---- The report ---------------------------------------------------------------

  function build() {
    performance.mark('gorvane:start');
    const series = readSeries();
    const daily = readDaily();
    const devices = series.devices || [];
    const files = series.files || [];
    const dataText = document.getElementById('gorvane-data').textContent;
    const linesOf = featureLines(dataText, devices);
    const data = linesOf ? null : readData(dataText);
    const clockOffset = offsetSeconds(series.timeZone);

    // Which device each file belongs to: consecutive files of one device id.
    const deviceOfPath = new Map();
    {
      let index = -1, previous = null;
      for (const f of files) {
        if (index < 0 || f.devIDNO !== previous) { index++; previous = f.devIDNO; }
        if (!deviceOfPath.has(f.path)) deviceOfPath.set(f.path, index);
      }
      if (index + 1 !== devices.length) deviceOfPath.clear();
    }
    function deviceOf(props) {
      const byPath = deviceOfPath.get(props.path);
      if (byPath !== undefined) return byPath;
      return devices.findIndex((d) => d.devIDNO === props.devIDNO);
    }

    // The items: every fill and drain of the page, and each device's trips,
    // stops and fuel events. A fleet's page reads its fuel events now and a
    // vehicle's other items when the vehicle is first shown.
    const KINDS = new Set(['trip', 'stop', 'fill', 'drain']);
    const fuelEvents = { fill: [], drain: [] };
    const itemsOfDevice = devices.map(() => ({ trip: [], stop: [], fuel: [] }));
    function itemOf(f, device) {
      const p = f && f.properties;
      if (!p || !KINDS.has(p.kind)) return null;
      return { feature: f, props: p, kind: p.kind, device, from: isoSeconds(p.start), to: isoSeconds(p.end) };
    }
    function fileItem(item) {
      if (item.kind === 'fill' || item.kind === 'drain') fuelEvents[item.kind].push(item);
      const mine = itemsOfDevice[item.device];
      if (mine) mine[item.kind === 'trip' || item.kind === 'stop' ? item.kind : 'fuel'].push(item);
    }
    const unread = devices.map(() => null);  // a device's lines, its fuel events read
    if (linesOf) {
      linesOf.forEach((lines, device) => {
        unread[device] = lines.map((line) => (isFuelLine(line) ? itemOf(readFeature(line), device) : line));
        for (const x of unread[device]) if (x && typeof x !== 'string' && fuelEvents[x.kind]) fuelEvents[x.kind].push(x);
      });
    } else {
      for (const f of (data && data.features) || []) {
        const item = itemOf(f, f && f.properties ? deviceOf(f.properties) : -1);
        if (item) fileItem(item);
      }
    }
    // A device's items, read from its lines the first time.
    function itemsOf(device) {
      const lines = unread[device];
      if (lines) {
        unread[device] = null;
        const mine = itemsOfDevice[device];
        for (const x of lines) {
          const item = typeof x === 'string' ? itemOf(readFeature(x), device) : x;
          if (item) mine[item.kind === 'trip' || item.kind === 'stop' ? item.kind : 'fuel'].push(item);
        }
      }
      return itemsOfDevice[device] || { trip: [], stop: [], fuel: [] };
    }

    // The days of each device: the rows of one journey come together, in the
    // order of the devices; a row that cannot be placed so goes by its id.
    const daysOf = devices.map(() => []);
    {
      let index = -1, previous = null;
      for (const row of daily) {
        if (row.devIDNO !== previous) {
          previous = row.devIDNO;
          const next = devices.findIndex((d, i) => i > index && d.devIDNO === row.devIDNO);
          index = next >= 0 ? next : devices.findIndex((d) => d.devIDNO === row.devIDNO);
        }
        if (index >= 0) daysOf[index].push(row);
      }
    }
    // A day of the clock on the scale of the series' times.
    function dayRange(date) {
      const m = /^(\d{4,})-(\d\d)-(\d\d)$/.exec(date || '');
      if (!m) return null;
      const from = Date.UTC(+m[1], +m[2] - 1, +m[3]) / 1000 - clockOffset;
      return { from, to: from + 86400 };
    }

    performance.mark('gorvane:data');
    writeHeader(series, devices, files);

    const fleet = devices.length > 1;
    document.body.classList.toggle('fleet', fleet);

    // ---- The map, the same for every view
    const map = L.map('map', { preferCanvas: true, zoomSnap: 0.25, zoomDelta: 0.5, wheelPxPerZoomLevel: 90 });
    map.createPane('selection').style.zIndex = 450;
    map.createPane('hover').style.zIndex = 660;
    const selectionRenderer = L.canvas({ pane: 'selection' });
    const hoverRenderer = L.svg({ pane: 'hover' });

    addTiles(map, series.tiles);
    L.control.scale({ imperial: false, maxWidth: 160 }).addTo(map);

    // Leaflet drops a new animated view while a zoom is still animating; this
    // one waits for it, so that the last view asked for is the one shown.
    function showView(move) {
      map.stop();
      if (map._animatingZoom) map.once('zoomend', move);
      else move();
    }
    function fitTo(b, options) { showView(() => map.fitBounds(b, options)); }

    const hoverMarker = L.circleMarker([0, 0], {
      renderer: hoverRenderer, radius: 7, color: '#0f172a', weight: 3, fillColor: '#facc15', fillOpacity: 1,
      interactive: false,
    });
    const popup = L.popup();

    // Table rows added after the page is drawn belong to the view that made
    // them; a later view drops those not added yet, but for the tables that
    // stay from view to view (data-lasting).
    const laterRows = [];
    let generation = 0;

    const gorvane = window.gorvane = {
      map, hoverMarker, data, series, daily, markers: { stops: [], fuel: [] }, charts: [],
      view: null, views: 0,
    };
    let current = null;  // the view shown: what it drew, to take away again

    // ---- One vehicle's view (or every device of a one-device page) -------------
    //
    // shown: [{ dev, index }] the devices drawn (dev possibly cut to one day);
    // period: null, or { from, to } that the items must begin in.
    function vehicleView(shown, period) {
      const inView = (item) => !period || (item.from !== null && item.from >= period.from && item.from < period.to);
      const mine = (kind) => [].concat(...shown.map((s) => itemsOf(s.index)[kind])).filter(inView);
      const trips = mine('trip');
      const stops = mine('stop');
      const fuel = mine('fuel');
      const byIndex = [];
      for (const s of shown) byIndex[s.index] = s.dev;
      const layers = [];
      const add = (layer) => { layers.push(layer); return layer.addTo(map); };

      layers.push(addLegend(map));
      const bounds = L.latLngBounds([]);
      const extend = (lat, lng) => bounds.extend([lat, lng]);
      const trackLayers = [];
      for (const { dev } of shown) {
        const track = dev.track || { t: [], lat: [], lng: [], speed: [] };
        for (let i = 0; i < track.t.length; i++) {
          if (validPlace(track.lat[i], track.lng[i])) extend(track.lat[i] / 1e6, track.lng[i] / 1e6);
        }
        const { runs, all } = trackRuns(track, -Infinity, Infinity);
        // A white edge under the line, where it is cheap enough to draw twice.
        if (all.length > 1 && all.length <= 50000) {
          trackLayers.push(add(L.polyline(all, { color: '#ffffff', weight: 7, opacity: 0.85, interactive: false })));
        }
        runs.forEach((lines, b) => {
          if (lines.length) {
            trackLayers.push(add(L.polyline(lines, { color: BANDS[b].color, weight: 4, opacity: 0.95, interactive: false })));
          }
        });
      }

      // The view first, from the track and the items' places, so that the
      // markers are placed once, as they are added.
      for (const item of stops) {
        const p = item.props;
        if (p.startLat !== null && p.startLng !== null) extend(p.startLat, p.startLng);
      }
      for (const item of fuel) {
        const p = item.props;
        if (p.lat !== null && p.lng !== null) extend(p.lat, p.lng);
      }
      const allBounds = bounds.isValid() ? bounds : null;
      function fitAll(animate) {
        if (allBounds) fitTo(allBounds, { padding: [28, 28], maxZoom: 17, animate });
        else map.setView([0, 0], 2, { animate });
      }
      fitAll(false);

      // The markers of stops and fuel events share the map's canvas and one
      // popup, whose content is made when a marker is clicked.
      const markers = { stops: [], fuel: [] };
      const markerOf = new Map();
      function openPopupOf(item, m) {
        popup.setLatLng(m.getLatLng()).setContent(item.kind === 'stop' ? stopPopup(item) : fuelPopup(item)).openOn(map);
      }
      for (const item of stops) {
        const p = item.props;
        if (p.startLat === null || p.startLng === null) continue;
        const m = add(L.circleMarker([p.startLat, p.startLng], {
          radius: 6, color: '#ffffff', weight: 2, fillColor: COLORS.stop, fillOpacity: 1,
        }));
        m.on('click', () => { openPopupOf(item, m); selectItem(item, false); });
        markers.stops.push(m);
        markerOf.set(item, m);
      }
      for (const item of fuel) {
        const p = item.props;
        if (p.lat === null || p.lng === null) continue;
        const m = add(L.circleMarker([p.lat, p.lng], {
          radius: 8, color: '#ffffff', weight: 2.5, fillColor: COLORS[item.kind], fillOpacity: 1,
        }));
        m.on('click', () => { openPopupOf(item, m); selectItem(item, false); });
        markers.fuel.push(m);
        markerOf.set(item, m);
      }
      if (allBounds) hoverMarker.setLatLng(allBounds.getCenter());

      // What is picked out: a period of a chart or an item of a table.
      const selectionLayer = add(L.layerGroup());
      function fadeTrack(faded) {
        for (const l of trackLayers) l.setStyle({ opacity: faded ? 0.3 : (l.options.color === '#ffffff' ? 0.85 : 0.95) });
      }
      function drawSelection(deviceIndex, from, to) {
        selectionLayer.clearLayers();
        const dev = byIndex[deviceIndex];
        if (!dev || !dev.track) return null;
        const { runs, all } = trackRuns(dev.track, from, to);
        if (all.length === 0) return null;
        if (all.length > 1) {
          selectionLayer.addLayer(L.polyline(all, { renderer: selectionRenderer, color: '#0f172a', weight: 9, opacity: 0.55, interactive: false }));
        }
        runs.forEach((lines, b) => {
          if (lines.length) selectionLayer.addLayer(L.polyline(lines, { renderer: selectionRenderer, color: BANDS[b].color, weight: 5, opacity: 1, interactive: false }));
        });
        return L.latLngBounds(all);
      }
      function clearSelection() {
        selectionLayer.clearLayers();
        fadeTrack(false);
        for (const c of chartStates) c.selected = null;
        redrawCharts();
        document.querySelectorAll('tr.selected').forEach((r) => r.classList.remove('selected'));
      }

      performance.mark('gorvane:map');

      // ---- The charts, a section per device
      const charts = [];
      const chartStates = [];
      const chartsByDevice = [];
      const devicesBox = document.getElementById('devices');
      for (const { dev, index } of shown) {
        const section = el('section', 'panel device');
        const head = el('div', 'device-head');
        head.appendChild(el('h2', null, shown.length > 1 ? 'Device ' + dev.devIDNO : 'Speed, fuel and mileage · device ' + dev.devIDNO));
        const devFiles = files.filter((f) => deviceOfPath.get(f.path) === index || (deviceOfPath.size === 0 && f.devIDNO === dev.devIDNO));
        head.appendChild(el('p', 'device-files', period ? period.date : devFiles.map((f) => f.path).join(' · ')));
        section.appendChild(head);
        if (!period) section.appendChild(totalsList([dev]));
        const box = el('div', 'charts');
        section.appendChild(box);
        devicesBox.appendChild(section);
        const state = {
          index,
          stops: itemsOf(index).stop.filter((i) => i.from !== null && i.to !== null),
          fuel: itemsOf(index).fuel.filter((i) => i.from !== null),
          selected: null,
          charts: [],
          full: null,
          range: null,
          live: false,
        };
        chartStates.push(state);
        chartsByDevice[index] = state;
        makeCharts(dev, state, box);
      }

      function redrawCharts() {
        for (const c of charts) c.redraw(false, true);
      }

      function makeCharts(dev, state, box) {
        const c = dev.chart || { t: [] };
        const t = c.t || [];
        if (t.length === 0) { box.appendChild(el('p', 'empty', 'No records with a date and time.')); return; }
        state.full = { min: t[0], max: t[t.length - 1] };
        // Where records stop for a while (between two files, or a tracker that
        // was off), the lines break instead of bridging the gap.
        const steps = [];
        for (let i = 1; i < t.length; i += Math.max(1, Math.floor(t.length / 4000))) steps.push(t[i] - t[i - 1]);
        steps.sort((a, b) => a - b);
        const gap = Math.max(900, 3 * (steps.length ? steps[steps.length >> 1] : 0));
        const xs = [];
        const breaks = [];
        for (let i = 0; i < t.length; i++) {
          if (i > 0 && t[i] - t[i - 1] > gap) { xs.push(t[i - 1] + 1); breaks.push(xs.length - 1); }
          xs.push(t[i]);
        }
        const scaled = (arr, div) => {
          const out = new Array(xs.length);
          let k = 0, b = 0;
          for (let i = 0; i < t.length; i++, k++) {
            if (b < breaks.length && breaks[b] === k) { out[k++] = null; b++; }
            const v = arr ? arr[i] : null;
            out[k] = v === null || v === undefined ? null : v / div;
          }
          return out;
        };
        const defs = [
          { name: 'Speed', unit: 'km/h', values: scaled(c.speed, 10), decimals: 1, color: '#2563eb', fill: 'rgba(37,99,235,0.08)' },
          { name: 'Fuel', unit: '', values: scaled(c.fuel, 100), decimals: 2, color: '#d97706', fill: 'rgba(217,119,6,0.07)', fuel: true },
          { name: 'Mileage', unit: 'km', values: scaled(c.mileage, 1000), decimals: 3, color: '#0d9488', fill: null },
        ];
        const syncKey = 'gorvane-device-' + state.index + '-' + generation;
        for (const def of defs) {
          const holder = el('div', 'chart');
          box.appendChild(holder);
          const opts = {
            width: Math.max(300, box.clientWidth || 800),
            height: 150,
            tzDate: (ts) => uPlot.tzDate(new Date(ts * 1e3), 'UTC'),
            cursor: {
              sync: { key: syncKey, setSeries: false },
              drag: { x: true, y: false, setScale: true },
              points: { size: 7, fill: def.color },
            },
            legend: { live: true },
            scales: { x: { time: true } },
            series: [
              { label: 'Time', value: (u, v) => (v === null || v === undefined ? '–' : timeText(v)) },
              {
                label: def.unit ? def.name + ' (' + def.unit + ')' : def.name,
                stroke: def.color, width: 1.5, fill: def.fill || undefined, spanGaps: false,
                points: { show: false },
                value: (u, v) => (v === null || v === undefined ? '–' : v.toFixed(def.decimals)),
              },
            ],
            axes: [
              { stroke: '#64748b', grid: { stroke: '#eef2f6', width: 1 }, ticks: { stroke: '#e2e8f0', width: 1 }, values: timeTicks },
              {
                stroke: '#64748b', size: 72, grid: { stroke: '#eef2f6', width: 1 }, ticks: { stroke: '#e2e8f0', width: 1 },
                values: (u, splits) => {
                  const step = splits.length > 1 ? Math.abs(splits[1] - splits[0]) : 1;
                  const dec = Math.min(3, Math.max(0, -Math.floor(Math.log10(step || 1))));
                  return splits.map((v) => (v === null ? '' : v.toFixed(dec)));
                },
              },
            ],
            hooks: {
              drawClear: [(u) => shade(u, state)],
              draw: [(u) => mark(u, state, def.fuel)],
              setCursor: [(u) => hover(u, dev)],
              setScale: [(u, key) => { if (key === 'x') onPeriod(u, state); }],
            },
          };
          const u = new uPlot(opts, [xs, def.values], holder);
          u.gorvaneBox = box;
          charts.push(u);
          state.charts.push(u);
        }
      }

      function hover(u, dev) {
        const idx = u.cursor.idx;
        if (idx === null || idx === undefined || !dev.track) return;
        const t = u.data[0][idx];
        const at = positionAt(dev.track, t);
        if (!at) return;
        hoverMarker.setLatLng(at);
        if (!map.hasLayer(hoverMarker)) hoverMarker.addTo(map);
      }

      // A period chosen on a chart (a drag zooms it): all of the device's charts
      // show it and the map shows its track; a double click goes back to all.
      let syncingScales = false;
      function onPeriod(u, state) {
        // A chart's first scale, as it is made, is no period chosen.
        if (syncingScales || !state.live || !state.full) return;
        const min = u.scales.x.min, max = u.scales.x.max;
        if (state.range && state.range.min === min && state.range.max === max) return;
        state.range = { min, max };
        syncingScales = true;
        for (const o of state.charts) {
          if (o !== u && (o.scales.x.min !== min || o.scales.x.max !== max)) o.setScale('x', { min, max });
        }
        syncingScales = false;
        if (min <= state.full.min && max >= state.full.max) {
          clearSelection();
          fitAll(true);
          return;
        }
        document.querySelectorAll('tr.selected').forEach((r) => r.classList.remove('selected'));
        for (const c of chartStates) c.selected = null;
        fadeTrack(true);
        const b = drawSelection(state.index, min, max);
        if (b && b.isValid()) fitTo(b, { padding: [36, 36], maxZoom: 17 });
      }

      // ---- Picking an item of a table (or its marker)
      function selectItem(item, fit) {
        document.querySelectorAll('tr.selected').forEach((r) => r.classList.remove('selected'));
        if (item.row) item.row.classList.add('selected');
        for (const c of chartStates) c.selected = null;
        const state = chartsByDevice[item.device];
        if (state && item.from !== null) state.selected = { from: item.from, to: item.to === null ? item.from : item.to };
        redrawCharts();
        if (!fit) return;
        const p = item.props;
        if (item.kind === 'trip') {
          fadeTrack(true);
          drawSelection(item.device, item.from === null ? -Infinity : item.from, item.to === null ? Infinity : item.to);
          const b = L.latLngBounds([]);
          const g = item.feature.geometry;
          if (g && g.type === 'LineString') for (const c of g.coordinates) b.extend([c[1], c[0]]);
          if (g && g.type === 'Point') b.extend([g.coordinates[1], g.coordinates[0]]);
          if (p.startLat !== null && p.startLng !== null) b.extend([p.startLat, p.startLng]);
          if (p.endLat !== null && p.endLng !== null) b.extend([p.endLat, p.endLng]);
          if (b.isValid()) fitTo(b, { padding: [40, 40], maxZoom: 17 });
        } else {
          selectionLayer.clearLayers();
          fadeTrack(false);
          const m = markerOf.get(item);
          if (m) {
            const ll = m.getLatLng();
            selectionLayer.addLayer(L.circleMarker(ll, {
              renderer: hoverRenderer, radius: 15, color: COLORS.selection, weight: 3, fill: false, interactive: false,
            }));
            showView(() => { map.setView(ll, Math.max(map.getZoom(), 16)); openPopupOf(item, m); });
          }
        }
        scrollToMap();
      }

      performance.mark('gorvane:charts');

      // ---- Tables
      function itemTable(id, list, known, labels) {
        const cols = columnsFor(list.map((i) => i.props), known, labels);
        fillTable(id, list, cols, (item, k) => cellText(item.props, k), (i) => {
          const item = list[i];
          if (item.row && item.row.classList.contains('selected')) { clearSelection(); fitAll(true); return; }
          selectItem(item, true);
        }, (i, tr) => { list[i].row = tr; });
      }
      itemTable('trips', trips, TRIP_COLUMNS);
      itemTable('stops', stops, TRIP_COLUMNS, STOP_LABELS);
      itemTable('fuel', fuel, FUEL_COLUMNS);
      setText('trips-count', String(trips.length));
      setText('stops-count', String(stops.length));
      setText('fuel-count', String(fuel.length));

      return {
        charts, markers, selectItem, fitAll,
        drawn() { for (const c of chartStates) c.live = true; },
        remove() {
          for (const l of layers) l.remove();
          for (const u of charts) u.destroy();
          devicesBox.replaceChildren();
          for (const id of ['trips', 'stops', 'fuel']) emptyTable(id);
          for (const item of trips.concat(stops, fuel)) item.row = null;
        },
      };
    }

    // Tick labels in the clock's own terms: 08:30, with the date under the
    // first tick of each day; whole days as 2019-12-25.
    function timeTicks(u, splits, axisIdx, space, incr) {
      let day = null;
      return splits.map((v) => {
        if (v === null || v === undefined) return '';
        const s = new Date(v * 1000).toISOString();
        const d = s.slice(0, 10);
        if (incr >= 86400) return d;
        let text = incr < 60 ? s.slice(11, 19) : s.slice(11, 16);
        if (d !== day) text += '\n' + d;
        day = d;
        return text;
      });
    }

    function xPos(u, v) { return Math.round(u.valToPos(v, 'x', true)); }

    // Stops shaded and the picked item's period, under the lines.
    function shade(u, state) {
      const ctx = u.ctx, { left, top, width, height } = u.bbox;
      const min = u.scales.x.min, max = u.scales.x.max;
      ctx.save();
      ctx.beginPath(); ctx.rect(left, top, width, height); ctx.clip();
      // All stops as one path, filled once: a year has thousands. Stops that
      // meet on one pixel column are one rectangle.
      ctx.fillStyle = 'rgba(100,116,139,0.14)';
      ctx.beginPath();
      let runFrom = null, runTo = null;
      for (const s of state.stops) {
        if (s.to < min || s.from > max) continue;
        const x0 = xPos(u, s.from), x1 = Math.max(x0 + 1, xPos(u, s.to));
        if (runTo !== null && x0 <= runTo && x1 >= runFrom) { runFrom = Math.min(runFrom, x0); runTo = Math.max(runTo, x1); continue; }
        if (runTo !== null) ctx.rect(runFrom, top, runTo - runFrom, height);
        runFrom = x0; runTo = x1;
      }
      if (runTo !== null) ctx.rect(runFrom, top, runTo - runFrom, height);
      ctx.fill();
      if (state.selected) {
        const x0 = xPos(u, state.selected.from), x1 = xPos(u, state.selected.to);
        ctx.fillStyle = 'rgba(245,158,11,0.22)';
        ctx.fillRect(x0, top, Math.max(2 * uPlot.pxRatio, x1 - x0), height);
        ctx.fillStyle = COLORS.selection;
        ctx.fillRect(x0 - uPlot.pxRatio, top, 2 * uPlot.pxRatio, height);
        if (x1 > x0) ctx.fillRect(x1 - uPlot.pxRatio, top, 2 * uPlot.pxRatio, height);
      }
      ctx.restore();
    }

    // Fills and drains as flagged lines over the fuel chart.
    function mark(u, state, isFuel) {
      if (!isFuel || state.fuel.length === 0) return;
      const ctx = u.ctx, { left, top, width, height } = u.bbox, r = uPlot.pxRatio;
      ctx.save();
      ctx.beginPath(); ctx.rect(left, top, width, height); ctx.clip();
      for (const f of state.fuel) {
        if (f.from < u.scales.x.min || f.from > u.scales.x.max) continue;
        const x = xPos(u, f.from);
        ctx.strokeStyle = COLORS[f.kind];
        ctx.lineWidth = 1.5 * r;
        ctx.setLineDash([4 * r, 3 * r]);
        ctx.beginPath(); ctx.moveTo(x, top); ctx.lineTo(x, top + height); ctx.stroke();
        ctx.setLineDash([]);
        ctx.fillStyle = COLORS[f.kind];
        ctx.beginPath();
        ctx.moveTo(x - 6 * r, top); ctx.lineTo(x + 6 * r, top); ctx.lineTo(x, top + 9 * r);
        ctx.closePath(); ctx.fill();
      }
      ctx.restore();
    }

    function scrollToMap() {
      const mapBox = document.getElementById('map').getBoundingClientRect();
      if (mapBox.bottom < 0 || mapBox.top > window.innerHeight) {
        document.getElementById('map').scrollIntoView({ behavior: 'smooth', block: 'start' });
      }
    }

    // ---- The fleet's view: every vehicle in its colour, no markers ---------------

    // Places drawn for the whole fleet at most: each vehicle's track is thinned
    // to its share (the first and last place always kept).
    const FLEET_PLACES = 120000;

    function fleetView() {
      const layers = [];
      const bounds = L.latLngBounds([]);
      let total = 0;
      for (const dev of devices) total += dev.track ? dev.track.t.length : 0;
      const step = Math.max(1, Math.ceil(total / FLEET_PLACES));
      const lines = [];
      devices.forEach((dev, index) => {
        const tr = dev.track;
        if (!tr || tr.t.length === 0) return;
        const pts = [];
        const n = tr.t.length;
        for (let i = 0; i < n; i++) {
          if (i % step !== 0 && i !== n - 1) continue;
          const lat = tr.lat[i], lng = tr.lng[i];
          if (!validPlace(lat, lng)) continue;
          pts.push(L.latLng(lat / 1e6, lng / 1e6));
        }
        for (let i = 0; i < n; i++) {
          if (validPlace(tr.lat[i], tr.lng[i])) bounds.extend([tr.lat[i] / 1e6, tr.lng[i] / 1e6]);
        }
        if (pts.length === 0) return;
        const line = L.polyline(pts.length > 1 ? pts : [pts[0], pts[0]], {
          color: vehicleColor(index), weight: 3, opacity: 0.85,
        }).addTo(map);
        line.gorvaneDevice = index;
        line.on('click', () => pickVehicle(index));
        layers.push(line);
        lines.push(line);
      });
      layers.push(addFleetLegend(map, devices, pickVehicle));
      if (bounds.isValid()) fitTo(bounds, { padding: [28, 28], maxZoom: 17, animate: false });
      else map.setView([0, 0], 2, { animate: false });
      performance.mark('gorvane:map');
      performance.mark('gorvane:charts');
      return {
        charts: [], markers: { stops: [], fuel: [] }, lines,
        remove() { for (const l of layers) l.remove(); },
      };
    }

    // ---- Switching views -----------------------------------------------------------

    function emptyTable(id) {
      const table = document.getElementById(id);
      if (!table) return;
      // Fresh sections: the old ones take their listeners with them.
      table.replaceChildren(document.createElement('thead'), document.createElement('tbody'));
      const panel = table.closest('.panel');
      if (panel) panel.classList.remove('long-table');
    }

    // Shows a view: the fleet (device null), a device, or a day of it.
    function show(device, date) {
      generation++;
      // Only the rows of the tables that stay from view to view are still to come.
      const lasting = laterRows.filter((later) => later.table.dataset.lasting);
      laterRows.splice(0, laterRows.length, ...lasting);
      popup.remove();
      hoverMarker.remove();
      if (current) current.remove();
      current = null;
      let period = null;
      if (device === null) {
        current = fleetView();
      } else {
        let dev = devices[device];
        if (date) {
          const r = dayRange(date);
          if (r) {
            period = { from: r.from, to: r.to, date };
            dev = Object.assign({}, dev, { track: sliceColumns(dev.track, r.from, r.to), chart: sliceColumns(dev.chart, r.from, r.to) });
          }
        }
        const shown = fleet ? [{ dev, index: device }] : devices.map((d, index) => ({ dev: index === device ? dev : d, index }));
        current = vehicleView(shown, period);
      }
      gorvane.view = { device, date: period ? date : null };
      gorvane.charts = current.charts;
      gorvane.markers = current.markers;
      gorvane.lines = current.lines || null;
      showPicked(device, period ? date : null);
      const mine = generation;
      requestAnimationFrame(() => requestAnimationFrame(() => {
        if (mine !== generation) return;
        if (current.drawn) current.drawn();
        gorvane.views++;
        if (window.gorvaneReady) whenIdle(addLaterRows);
      }));
    }

    function pickVehicle(index) {
      show(index, null);
      scrollToMap();
    }
    function pickDay(index, date) {
      const same = gorvane.view && gorvane.view.device === index && gorvane.view.date === date;
      show(index, same ? null : date);
    }
    function showFleet() { show(null, null); }
    Object.assign(gorvane, { pickVehicle, pickDay, showFleet });

    // The parts of the page for the view shown: the vehicle's name and the way
    // back, its days, the vehicles' table's picked row.
    function showPicked(device, date) {
      const vehicle = fleet && device !== null;
      document.getElementById('view-bar').hidden = !fleet && !date;
      setText('view-title', vehicle || date
        ? (fleet ? 'Vehicle ' : 'Device ') + devices[device].devIDNO + (date ? ' · ' + date : '')
        : 'The whole fleet: ' + devices.length + ' vehicles');
      const back = document.getElementById('back');
      back.hidden = !vehicle && !date;
      back.textContent = date ? 'All days' : 'Whole fleet';
      for (const id of ['trips-panel', 'stops-panel', 'fuel-panel']) {
        document.getElementById(id).hidden = fleet && !vehicle;
      }
      setText('map-hint', fleet && !vehicle
        ? 'Each vehicle in its own colour. Click a vehicle in its table, in the legend or on the map to see it alone.'
        : 'Drag across a chart to see that period\'s track; double-click it to see everything again. Click a row of a table to find it on the map.');
      document.querySelectorAll('#vehicles tbody tr').forEach((tr) => {
        tr.classList.toggle('picked', Number(tr.dataset.device) === device);
      });
      const dayDevice = fleet ? device : 0;
      fillDays(dayDevice, date);
    }

    // ---- Tables
    // The known columns in their order, then any others the data has; a column
    // empty in every row is left out (a stop has no trip-only figures).
    function columnsFor(rows, known, labels) {
      const present = new Set();
      for (const r of rows) for (const k of Object.keys(r)) if (r[k] !== null && r[k] !== undefined) present.add(k);
      const cols = [];
      for (const [k, label] of known) if (present.has(k)) cols.push([k, (labels && labels[k]) || label]);
      for (const k of present) if (k !== 'kind' || known.some((c) => c[0] === 'kind')) {
        if (!known.some((c) => c[0] === k)) cols.push([k, k]);
      }
      return cols;
    }

    // A long table shows its first rows at once and gets the rest in chunks
    // once the page is ready, so that the map and charts come first; a day's
    // tables are short enough to be complete when the page opens.
    const WHOLE_TABLE_ROWS = 500, FIRST_ROWS = 200, CHUNK_ROWS = 400;

    function fillTable(id, rows, cols, text, onClick, onRow, classOf) {
      const table = document.getElementById(id);
      const thead = table.tHead, tbody = table.tBodies[0];
      const hr = document.createElement('tr');
      const cellClass = classOf || ((k) => (TEXT_COLUMNS.has(k) ? '' : 'num'));
      for (const [k, label] of cols) {
        const th = el('th', cellClass(k) || null, label);
        th.dataset.col = k;
        th.title = k;
        hr.appendChild(th);
      }
      thead.appendChild(hr);
      const classes = cols.map(([k]) => cellClass(k));
      function addRows(from, to) {
        const frag = document.createDocumentFragment();
        for (let i = from; i < to; i++) {
          const tr = document.createElement('tr');
          const row = rows[i];
          for (let c = 0; c < cols.length; c++) {
            const td = document.createElement('td');
            if (classes[c]) td.className = classes[c];
            td.textContent = text(row, cols[c][0]);
            tr.appendChild(td);
          }
          if (onClick) tr.tabIndex = 0;
          if (onRow) onRow(i, tr);
          frag.appendChild(tr);
        }
        tbody.appendChild(frag);
      }
      const first = rows.length <= WHOLE_TABLE_ROWS ? rows.length : FIRST_ROWS;
      addRows(0, first);
      const mine = generation;
      for (let i = first; i < rows.length; i += CHUNK_ROWS) {
        const from = i, to = Math.min(rows.length, i + CHUNK_ROWS);
        laterRows.push({ table, run() { if (mine === generation || table.dataset.lasting) addRows(from, to); } });
      }
      if (onClick) {
        // One listener for all rows, those added later too.
        const rowOf = (e) => {
          const tr = e.target.closest('tr');
          return tr && tr.parentNode === tbody ? tr : null;
        };
        tbody.addEventListener('click', (e) => { const tr = rowOf(e); if (tr) onClick(tr.sectionRowIndex, tr); });
        tbody.addEventListener('keydown', (e) => {
          const tr = rowOf(e);
          if (tr && e.key === 'Enter') onClick(tr.sectionRowIndex, tr);
        });
      }
      // A long table is laid out when it comes near the window, not before
      // the page is first drawn.
      if (rows.length > 300) table.closest('.panel').classList.add('long-table');
      if (rows.length === 0) {
        const tr = document.createElement('tr');
        const td = el('td', 'empty', 'None');
        td.colSpan = Math.max(1, cols.length);
        tr.appendChild(td);
        (table.tFoot || table.createTFoot()).appendChild(tr);
      }
    }

    // The rest of the long tables, a chunk per task, after the page is ready.
    function addLaterRows() {
      const next = laterRows.shift();
      if (!next) return;
      next.run();
      whenIdle(addLaterRows);
    }

    // A task for when the browser has nothing else to do (a click, a frame),
    // or within a second at the latest.
    function whenIdle(task) {
      if (typeof window.requestIdleCallback === 'function') window.requestIdleCallback(task, { timeout: 1000 });
      else setTimeout(task, 0);
    }

    // ---- The vehicles, with the sums of their days
    const vehicles = devices.map((dev, index) => vehicleFigures(dev, daysOf[index], clockOffset));
    const fleetKm = fleetDriveKm(series, devices);
    const VEHICLE_COLUMNS = [
      ['color', ''], ['devIDNO', 'Vehicle'], ['days', 'Days'], ['driveKm', 'Driven km'],
      ['movingHours', 'Moving h'], ['stoppedHours', 'Stopped h'], ['fuelUsed', 'Fuel used'],
      ['fills', 'Fills'], ['fuelFilled', 'Filled'], ['drains', 'Drains'], ['fuelDrained', 'Drained'],
      ['maxSpeed', 'Max speed'],
    ];
    if (fleet) {
      const table = document.getElementById('vehicles');
      table.dataset.lasting = '1';
      const order = vehicles.map((_, i) => i);
      let sortKey = null, sortDown = false;
      const head = document.createElement('tr');
      for (const [k, label] of VEHICLE_COLUMNS) {
        const th = el('th', k === 'devIDNO' || k === 'color' ? null : 'num', label);
        th.dataset.col = k;
        if (k !== 'color') {
          th.classList.add('sortable');
          th.tabIndex = 0;
          th.title = 'Sort by ' + (label || k);
          const sort = () => {
            sortDown = sortKey === k ? !sortDown : k !== 'devIDNO';
            sortKey = k;
            order.sort((a, b) => {
              const x = vehicles[a].sort[k], y = vehicles[b].sort[k];
              const c = typeof x === 'string' ? x.localeCompare(y) : x - y;
              return (sortDown ? -c : c) || a - b;
            });
            table.querySelectorAll('thead th').forEach((h) => {
              h.removeAttribute('aria-sort');
              h.classList.remove('up', 'down');
            });
            th.setAttribute('aria-sort', sortDown ? 'descending' : 'ascending');
            th.classList.add(sortDown ? 'down' : 'up');
            drawVehicleRows();
          };
          th.addEventListener('click', sort);
          th.addEventListener('keydown', (e) => { if (e.key === 'Enter') sort(); });
        }
        head.appendChild(th);
      }
      table.tHead.appendChild(head);
      const rowOf = (v, index) => {
        const tr = document.createElement('tr');
        for (const [k] of VEHICLE_COLUMNS) {
          const td = el('td', k === 'devIDNO' || k === 'color' ? null : 'num');
          if (k === 'color') {
            if (index !== null) {
              const sw = el('span', 'swatch line');
              sw.style.background = vehicleColor(index);
              td.appendChild(sw);
            }
          } else {
            td.textContent = v.text[k];
          }
          tr.appendChild(td);
        }
        return tr;
      };
      function drawVehicleRows() {
        const frag = document.createDocumentFragment();
        for (const i of order) {
          const tr = rowOf(vehicles[i], i);
          tr.dataset.device = String(i);
          tr.tabIndex = 0;
          if (gorvane.view && gorvane.view.device === i) tr.classList.add('picked');
          frag.appendChild(tr);
        }
        table.tBodies[0].replaceChildren(frag);
      }
      drawVehicleRows();
      const whole = rowOf(fleetFigures(vehicles, fleetKm), null);
      whole.classList.add('fleet-row');
      (table.tFoot || table.createTFoot()).appendChild(whole);
      const picked = (e) => {
        const tr = e.target.closest('tr');
        if (!tr || !tr.dataset.device) return;
        const i = Number(tr.dataset.device);
        if (gorvane.view && gorvane.view.device === i && !gorvane.view.date) showFleet();
        else pickVehicle(i);
      };
      table.tBodies[0].addEventListener('click', picked);
      table.tBodies[0].addEventListener('keydown', (e) => { if (e.key === 'Enter') picked(e); });
      setText('vehicles-count', String(devices.length));

      // Every drain of the fleet, the largest loss first; the fills apart.
      const byChange = (sign) => (a, b) => sign * ((a.props.change || 0) - (b.props.change || 0)) ||
        (a.from || 0) - (b.from || 0) || a.device - b.device;
      const drains = fuelEvents.drain.slice().sort(byChange(1));
      const fills = fuelEvents.fill.slice().sort(byChange(-1));
      const FLEET_FUEL_COLUMNS = [
        ['devIDNO', 'Vehicle'], ['start', 'Start'], ['place', 'Place'], ['before', 'Before'], ['after', 'After'],
        ['change', 'Change'],
      ];
      const fuelText = (item, k) => {
        if (k === 'place') return cellText(item.props, 'lat') + ', ' + cellText(item.props, 'lng');
        return cellText(item.props, k);
      };
      const showEvent = (list) => (i) => {
        const item = list[i];
        if (item.device < 0) return;
        show(item.device, null);
        current.selectItem(item, true);
      };
      for (const [id, list] of [['drains', drains], ['fills', fills]]) {
        document.getElementById(id).dataset.lasting = '1';
        fillTable(id, list, FLEET_FUEL_COLUMNS, fuelText, showEvent(list), null,
          (k) => (k === 'devIDNO' || k === 'start' || k === 'place' ? '' : 'num'));
      }
      setText('drains-count', String(drains.length));
      setText('fills-count', String(fills.length));
      gorvane.drains = drains.map((i) => i.feature);
      gorvane.fills = fills.map((i) => i.feature);
    }

    // ---- A vehicle's days
    const DAY_COLUMNS = [
      ['date', 'Date'], ['firstDatetime', 'First time'], ['lastDatetime', 'Last time'], ['driveKm', 'Driven km'],
      ['mileageKm', 'Mileage km'], ['maxSpeed', 'Max speed'], ['moving', 'Moving'], ['stopped', 'Stopped'],
      ['trips', 'Trips'], ['fuelUsed', 'Fuel used'], ['fills', 'Fills'], ['fuelFilled', 'Filled'],
      ['drains', 'Drains'], ['fuelDrained', 'Drained'], ['records', 'Records'],
    ];
    let daysShown = null;
    function fillDays(device, date) {
      const rows = device === null || device === undefined ? [] : daysOf[device] || [];
      const panel = document.getElementById('days-panel');
      // One vehicle's page shows its days only when there are several.
      panel.hidden = rows.length === 0 || (!fleet && rows.length < 2);
      const key = String(device);
      if (daysShown !== key) {
        daysShown = key;
        emptyTable('days');
        if (!panel.hidden) {
          fillTable('days', rows, DAY_COLUMNS, (row, k) => {
            if (k === 'moving') return durationText(row.movingSeconds);
            if (k === 'stopped') return durationText(row.stoppedSeconds);
            return dailyText(row, k);
          }, (i) => pickDay(device, rows[i].date), (i, tr) => { tr.dataset.date = String(rows[i].date); },
          (k) => (k === 'date' || k === 'firstDatetime' || k === 'lastDatetime' ? '' : 'num'));
          document.getElementById('days').dataset.lasting = '1';
        }
        setText('days-count', String(rows.length));
        setText('days-title', fleet && device !== null ? 'Days of vehicle ' + devices[device].devIDNO : 'Days');
      }
      document.querySelectorAll('#days tbody tr').forEach((tr) => tr.classList.toggle('picked', tr.dataset.date === date));
    }

    const SUMMARY_LABELS = {
      path: 'File', devIDNO: 'Device', records: 'Records', firstDatetime: 'First time', lastDatetime: 'Last time',
      gpsKm: 'GPS km', driveKm: 'Driven km', firstMileage: 'First mileage', lastMileage: 'Last mileage', maxSpeed: 'Max speed',
      firstFuel: 'First fuel', lastFuel: 'Last fuel', unrealDates: 'Unreal dates', outOfRange: 'Out of range',
      timeBackwards: 'Time backwards', trailingBytes: 'Trailing bytes',
    };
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

    document.getElementById('back').addEventListener('click', () => {
      const v = gorvane.view;
      if (v && v.date) show(v.device, null);
      else showFleet();
    });

    // The first view: the fleet, or every device of the page.
    show(fleet ? null : 0, null);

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

  const TRIP_COLUMNS = [
    ['devIDNO', 'Device'], ['start', 'Start'], ['end', 'End'], ['seconds', 'Seconds'],
    ['startLat', 'Start lat'], ['startLng', 'Start lng'], ['endLat', 'End lat'], ['endLng', 'End lng'],
    ['gpsKm', 'GPS km'], ['mileageKm', 'Mileage km'], ['maxSpeed', 'Max speed'], ['avgSpeed', 'Avg speed'],
    ['startFuel', 'Start fuel'], ['endFuel', 'End fuel'], ['fuelUsed', 'Fuel used'], ['path', 'File'],
  ];
  const STOP_LABELS = { start: 'Arrival', end: 'Departure', startLat: 'Lat', startLng: 'Lng' };
  const FUEL_COLUMNS = [
    ['devIDNO', 'Device'], ['kind', 'Event'], ['start', 'Start'], ['end', 'End'],
    ['lat', 'Lat'], ['lng', 'Lng'], ['before', 'Before'], ['after', 'After'], ['change', 'Change'], ['path', 'File'],
  ];
  const TEXT_COLUMNS = new Set(['path', 'devIDNO', 'kind', 'start', 'end', 'firstDatetime', 'lastDatetime']);

  // ---- A vehicle's figures: the sums of its --daily rows ---------------------------

  function sumScaled(rows, key, decimals) {
    const scale = Math.pow(10, decimals);
    let sum = 0;
    for (const r of rows) if (typeof r[key] === 'number') sum += Math.round(r[key] * scale);
    return sum / scale;
  }

  // What the vehicles' table shows of a device, and the numbers it sorts by.
  // Without day rows (a page written without them) the device's totals stand in.
  // The distance is the device's own total where the page has it: its trips'
  // legs added up and rounded once, as the vehicle's view shows it.
  function vehicleFigures(dev, days, clockOffset) {
    const v = { devIDNO: String(dev.devIDNO) };
    const km = decimalOf(dev.totals && dev.totals.driveKm);
    if (days.length > 0) {
      v.days = days.length;
      v.driveKm = km !== null ? km : sumScaled(days, 'driveKm', 3);
      v.moving = days.reduce((a, r) => a + (Number(r.movingSeconds) || 0), 0);
      v.stopped = days.reduce((a, r) => a + (Number(r.stoppedSeconds) || 0), 0);
      v.fuelUsed = sumScaled(days, 'fuelUsed', 2);
      v.fills = days.reduce((a, r) => a + (Number(r.fills) || 0), 0);
      v.fuelFilled = sumScaled(days, 'fuelFilled', 2);
      v.drains = days.reduce((a, r) => a + (Number(r.drains) || 0), 0);
      v.fuelDrained = sumScaled(days, 'fuelDrained', 2);
      v.maxSpeed = days.reduce((a, r) => Math.max(a, typeof r.maxSpeed === 'number' ? r.maxSpeed : 0), 0);
    } else {
      const t = dev.totals || {};
      const dates = new Set();
      const ts = (dev.chart && dev.chart.t) || [];
      for (const x of ts) dates.add(Math.floor((x + clockOffset) / 86400));
      let top = 0;
      for (const s of (dev.chart && dev.chart.speed) || []) top = Math.max(top, s || 0);
      v.days = dates.size;
      v.driveKm = Number(t.driveKm !== undefined ? t.driveKm : t.gpsKm) || 0;
      v.moving = Number(t.movingSeconds) || 0;
      v.stopped = Number(t.stoppedSeconds) || 0;
      v.fuelUsed = Number(t.fuelUsed) || 0;
      v.fills = Number(t.fills) || 0;
      v.fuelFilled = Number(t.fuelFilled) || 0;
      v.drains = Number(t.drains) || 0;
      v.fuelDrained = Number(t.fuelDrained) || 0;
      v.maxSpeed = top / 10;
    }
    return figuresOf(v);
  }

  function figuresOf(v) {
    const sort = {
      devIDNO: v.devIDNO, days: v.days, driveKm: v.driveKm, movingHours: v.moving, stoppedHours: v.stopped,
      fuelUsed: v.fuelUsed, fills: v.fills, fuelFilled: v.fuelFilled, drains: v.drains, fuelDrained: v.fuelDrained,
      maxSpeed: v.maxSpeed,
    };
    const text = {
      devIDNO: v.devIDNO, days: String(v.days), driveKm: v.driveKm.toFixed(3),
      movingHours: (v.moving / 3600).toFixed(1), stoppedHours: (v.stopped / 3600).toFixed(1),
      fuelUsed: v.fuelUsed.toFixed(2), fills: String(v.fills), fuelFilled: v.fuelFilled.toFixed(2),
      drains: String(v.drains), fuelDrained: v.fuelDrained.toFixed(2), maxSpeed: v.maxSpeed.toFixed(1),
    };
    return { v, sort, text };
  }

  // A decimal text ("507.334") as its number; null when it is none.
  function decimalOf(text) {
    if (typeof text !== 'string' || !/^-?\d+(\.\d+)?$/.test(text)) return null;
    return Number(text);
  }

  // The fleet's distance as one text for the header and the vehicles' table:
  // the page's own, rounded once from the sum of every trip, or else the
  // devices' totals added up.
  function fleetDriveKm(series, devices) {
    if (decimalOf(series.driveKm) !== null) return series.driveKm;
    const kms = devices.map((d) => (d.totals || {}).driveKm);
    return kms.every((k) => decimalOf(k) !== null) ? sumDecimals(kms, 3) : null;
  }

  // The whole fleet's row.
  function fleetFigures(vehicles, driveKm) {
    const sum = (k, d) => Math.round(vehicles.reduce((a, x) => a + x.v[k] * Math.pow(10, d), 0)) / Math.pow(10, d);
    const km = decimalOf(driveKm);
    return figuresOf({
      devIDNO: 'Whole fleet', days: sum('days', 0), driveKm: km !== null ? km : sum('driveKm', 3), moving: sum('moving', 0),
      stopped: sum('stopped', 0), fuelUsed: sum('fuelUsed', 2), fills: sum('fills', 0), fuelFilled: sum('fuelFilled', 2),
      drains: sum('drains', 0), fuelDrained: sum('fuelDrained', 2),
      maxSpeed: vehicles.reduce((a, x) => Math.max(a, x.v.maxSpeed), 0),
    });
  }

  // ---- Header, tiles, legend, popups ---------------------------------------------

  function totalsOf(devs) {
    const tot = devs.map((d) => d.totals || {});
    const firsts = tot.map((x) => x.firstTime).filter(Boolean).sort();
    const lasts = tot.map((x) => x.lastTime).filter(Boolean).sort();
    const sum = (k) => tot.reduce((a, x) => a + (Number(x[k]) || 0), 0);
    return {
      first: firsts.length ? firsts[0] : null,
      last: lasts.length ? lasts[lasts.length - 1] : null,
      driveKm: sumDecimals(tot.map((x) => x.driveKm), 3),
      moving: sum('movingSeconds'),
      stopped: sum('stoppedSeconds'),
      fuelUsed: sumDecimals(tot.map((x) => x.fuelUsed), 2),
      fills: sum('fills'),
      fuelFilled: sumDecimals(tot.map((x) => x.fuelFilled), 2),
      drains: sum('drains'),
      fuelDrained: sumDecimals(tot.map((x) => x.fuelDrained), 2),
    };
  }

  function periodText(first, last) {
    if (!first) return '–';
    const a = first.replace('T', ' '), b = (last || first).replace('T', ' ');
    if (a.slice(0, 10) === b.slice(0, 10)) return a + ' – ' + b.slice(11);
    return a + ' – ' + b;
  }

  function totalsList(devs, extra, driveKm) {
    const t = totalsOf(devs);
    if (driveKm !== undefined && driveKm !== null) t.driveKm = driveKm;
    const dl = el('dl', 'totals');
    const add = (label, value, note) => {
      const box = el('div', 'total');
      box.appendChild(el('dt', null, label));
      const dd = el('dd', null, value);
      if (note) dd.appendChild(el('span', 'note', note));
      box.appendChild(dd);
      dl.appendChild(box);
    };
    for (const [label, value] of extra || []) add(label, value);
    add('Period', periodText(t.first, t.last));
    add('Distance driven', t.driveKm + ' km', ' trips only');
    add('Moving', durationText(t.moving));
    add('Stopped', durationText(t.stopped));
    add('Fuel used', t.fuelUsed);
    add('Fills', String(t.fills), t.fills ? ' +' + t.fuelFilled : '');
    add('Drains', String(t.drains), t.drains ? ' −' + t.fuelDrained : '');
    return dl;
  }

  function writeHeader(series, devices, files) {
    const ids = [];
    for (const d of devices) if (!ids.includes(d.devIDNO)) ids.push(d.devIDNO);
    const many = ids.length > 8 ? ids.length + ' vehicles: ' + ids.slice(0, 6).join(', ') + ' and ' + (ids.length - 6) + ' more'
      : (ids.length === 1 ? 'Device ' : 'Devices ') + ids.join(', ');
    setText('subtitle', many + ' · ' + files.length + (files.length === 1 ? ' file' : ' files'));
    document.title = 'Gorvane report · ' + (ids.length > 8 ? ids.length + ' vehicles' : ids.join(', '));
    const tz = series.timeZone;
    setText('clock', tz === null || tz === undefined
      ? 'Times as the device recorded them'
      : 'Times in UTC (the device clock was UTC' + (tz === 'Z' ? '' : tz) + ')');
    const old = document.getElementById('totals');
    const dl = devices.length > 1
      ? totalsList(devices, [['Devices', String(devices.length)]], fleetDriveKm(series, devices))
      : totalsList(devices, []);
    dl.id = 'totals';
    old.replaceWith(dl);
    setText('generator', 'Made by ' + (series.generator || 'gorvane-export') + ' from ' +
      (files.length <= 20 ? files.map((f) => f.path).join(', ') : files.length + ' files, each in the table of files') + '.');
  }

  function addTiles(map, url) {
    if (typeof url !== 'string' || !/^https?:\/\//i.test(url)) return;
    const osm = /^https?:\/\/([a-z]\.)?tile\.openstreetmap\.org\//i.test(url);
    const layer = L.tileLayer(url, {
      maxZoom: 19,
      attribution: osm
        ? '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors'
        : 'Map tiles from the tile server chosen for this report',
    });
    let warned = false;
    layer.on('tileerror', () => {
      if (warned) return;
      warned = true;
      map.getContainer().classList.add('tiles-offline');
      const note = L.control({ position: 'topright' });
      note.onAdd = () => el('div', 'map-note', 'Map tiles could not be loaded; the track is drawn without them.');
      note.addTo(map);
    });
    layer.addTo(map);
  }

  function addLegend(map) {
    const legend = L.control({ position: 'bottomright' });
    legend.onAdd = () => {
      const box = el('div', 'legend');
      box.appendChild(el('div', 'legend-title', 'Speed'));
      for (const b of BANDS) {
        const row = el('div', 'legend-row');
        const sw = el('span', 'swatch line');
        sw.style.background = b.color;
        row.appendChild(sw);
        row.appendChild(document.createTextNode(b.label));
        box.appendChild(row);
      }
      for (const [label, color] of [['Stop', COLORS.stop], ['Fuel fill', COLORS.fill], ['Fuel drain', COLORS.drain]]) {
        const row = el('div', 'legend-row');
        const sw = el('span', 'swatch dot');
        sw.style.background = color;
        row.appendChild(sw);
        row.appendChild(document.createTextNode(label));
        box.appendChild(row);
      }
      L.DomEvent.disableClickPropagation(box);
      return box;
    };
    return legend.addTo(map);
  }

  // The fleet's legend: each vehicle's colour; a click on one shows it alone.
  function addFleetLegend(map, devices, pick) {
    const legend = L.control({ position: 'bottomright' });
    legend.onAdd = () => {
      const box = el('div', 'legend fleet-legend');
      box.appendChild(el('div', 'legend-title', 'Vehicles'));
      devices.forEach((d, i) => {
        const row = el('button', 'legend-row legend-vehicle');
        row.type = 'button';
        row.dataset.device = String(i);
        const sw = el('span', 'swatch line');
        sw.style.background = vehicleColor(i);
        row.appendChild(sw);
        row.appendChild(document.createTextNode(String(d.devIDNO)));
        row.addEventListener('click', () => pick(i));
        box.appendChild(row);
      });
      L.DomEvent.disableClickPropagation(box);
      L.DomEvent.disableScrollPropagation(box);
      return box;
    };
    return legend.addTo(map);
  }

  function popupBox(title, device, rows, path) {
    const box = el('div', 'popup');
    box.appendChild(el('div', 'popup-title', title));
    const dl = el('dl');
    for (const [k, v] of [['Device', device]].concat(rows)) {
      if (v === '' || v === null || v === undefined) continue;
      dl.appendChild(el('dt', null, k));
      dl.appendChild(el('dd', null, v));
    }
    box.appendChild(dl);
    if (path) box.appendChild(el('div', 'popup-file', path));
    return box;
  }

  function stopPopup(item) {
    const p = item.props;
    return popupBox('Stop', p.devIDNO, [
      ['Arrival', cellText(p, 'start')],
      ['Departure', cellText(p, 'end')],
      ['Duration', durationText(p.seconds)],
    ], p.path);
  }

  function fuelPopup(item) {
    const p = item.props;
    return popupBox(item.kind === 'fill' ? 'Fuel fill' : 'Fuel drain', p.devIDNO, [
      ['Time', cellText(p, 'start')],
      ['Before', cellText(p, 'before')],
      ['After', cellText(p, 'after')],
      ['Change', cellText(p, 'change')],
    ], p.path);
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
})();
