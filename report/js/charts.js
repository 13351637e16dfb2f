// The charts of a device: speed, fuel and mileage over time, one uPlot
// each, their cursors and zooms kept together; stops shaded, fills and drains
// flagged, the picked item's period marked.

// A device's three charts in box. state: the device's charts (see
// vehicleView); on.hover(u, dev) when the cursor moves, on.period(u, state)
// when a chart's time scale changes.
function makeCharts(dev, state, box, on) {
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
        setCursor: [(u) => on.hover(u, dev)],
        setScale: [(u, key) => { if (key === 'x') on.period(u, state); }],
      },
    };
    const u = new uPlot(opts, [xs, def.values], holder);
    u.gorvaneBox = box;
    state.charts.push(u);
  }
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
