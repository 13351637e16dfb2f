// The figures' and times' texts, one form in every language (ISO dates, '.'
// decimals), and the small DOM helpers every part of the page uses.

// Decimals of the columns, for browsers that give no source text of numbers.
const DECIMALS = {
  seconds: 0, startLat: 6, startLng: 6, endLat: 6, endLng: 6, lat: 6, lng: 6,
  gpsKm: 3, mileageKm: 3, maxSpeed: 1, avgSpeed: 1,
  startFuel: 2, endFuel: 2, fuelUsed: 2, before: 2, after: 2, change: 2,
  stoppedSeconds: 0, limit: 1, maxLat: 6, maxLng: 6,
};

const TIME_COLUMNS = new Set(['start', 'end', 'arrive', 'leave']);

function cellText(props, key) {
  const v = props[key];
  if (v === null || v === undefined) return '';
  if (typeof v === 'number') {
    const texts = numberTextsOf(props);
    if (texts && texts[key] !== undefined) return texts[key];
    return key in DECIMALS ? v.toFixed(DECIMALS[key]) : String(v);
  }
  const s = String(v);
  if (key === 'kind') {
    const kinds = T('kinds');
    if (Object.hasOwn(kinds, s)) return kinds[s];
  }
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
  if (h > 0) return h + ' ' + T('hours') + ' ' + pad2(m) + ' ' + T('minutes');
  if (m > 0) return m + ' ' + T('minutes') + ' ' + pad2(r) + ' ' + T('seconds');
  return r + ' ' + T('seconds');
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

// Small DOM helpers: text only, never markup.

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

// A task for when the browser has nothing else to do (a click, a frame),
// or within a second at the latest.
function whenIdle(task) {
  if (typeof window.requestIdleCallback === 'function') window.requestIdleCallback(task, { timeout: 1000 });
  else setTimeout(task, 0);
}

// A decimal text ("507.334") as its number; null when it is none.
function decimalOf(text) {
  if (typeof text !== 'string' || !/^-?\d+(\.\d+)?$/.test(text)) return null;
  return Number(text);
}
