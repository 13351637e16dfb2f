// The figures of vehicles and of the fleet: a vehicle's sums of its days,
// the fleet's row, the totals of the header and of a device's section.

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
  v.speeding = Number((dev.totals || {}).speeding) || 0;
  v.speedingSeconds = Number((dev.totals || {}).speedingSeconds) || 0;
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
    maxSpeed: v.maxSpeed, speeding: v.speeding || 0, speedingSeconds: v.speedingSeconds || 0,
  };
  const text = {
    devIDNO: v.devIDNO, days: String(v.days), driveKm: v.driveKm.toFixed(3),
    movingHours: (v.moving / 3600).toFixed(1), stoppedHours: (v.stopped / 3600).toFixed(1),
    fuelUsed: v.fuelUsed.toFixed(2), fills: String(v.fills), fuelFilled: v.fuelFilled.toFixed(2),
    drains: String(v.drains), fuelDrained: v.fuelDrained.toFixed(2), maxSpeed: v.maxSpeed.toFixed(1),
    speeding: String(v.speeding || 0), speedingSeconds: String(v.speedingSeconds || 0),
  };
  return { v, sort, text };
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
    devIDNO: T('wholeFleet'), days: sum('days', 0), driveKm: km !== null ? km : sum('driveKm', 3), moving: sum('moving', 0),
    stopped: sum('stopped', 0), fuelUsed: sum('fuelUsed', 2), fills: sum('fills', 0), fuelFilled: sum('fuelFilled', 2),
    drains: sum('drains', 0), fuelDrained: sum('fuelDrained', 2),
    maxSpeed: vehicles.reduce((a, x) => Math.max(a, x.v.maxSpeed), 0),
    speeding: sum('speeding', 0), speedingSeconds: sum('speedingSeconds', 0),
  });
}

// The totals of some devices, for the header and a device's section.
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
