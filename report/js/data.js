// Reading the page's data: the features (#gorvane-data), the series
// (#gorvane-series) and the days (#gorvane-daily), and what belongs to which
// device. Part of the page's script: every file of report/js/ shares one
// scope, joined in the order cmake/Embed.cmake gives.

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

// One object per --daily row; a page without the script has no days.
function readDaily() {
  const e = document.getElementById('gorvane-daily');
  if (!e) return [];
  const rows = JSON.parse(e.textContent);
  return Array.isArray(rows) ? rows.filter((r) => r && typeof r === 'object') : [];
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

// Everything the views draw from: the series, the days, the items (trips,
// stops, fills, drains) of each device and each device's days.
function readReport() {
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
  const fleet = devices.length > 1;
  return {
    series, daily, devices, files, data, clockOffset, fleet,
    deviceOfPath, fuelEvents, itemsOf, daysOf, dayRange,
  };
}
