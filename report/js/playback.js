// Playing the track back (轨迹回放) in one vehicle's view: a marker moves
// along the track in the records' own time, ×1 to ×600 of the clock; a panel
// shows the record of the moment, the charts a cursor at it; the stops, fills
// and drains passed are highlighted. Space plays and pauses, ← and → step one
// record.
//
// The records are the device's chart records (every record of the period,
// or of a long period the extremes of each time bucket): their times, speed,
// fuel and mileage. The marker's place at a time comes from the drawn track,
// interpolated between its places, except across a gap: where the next record
// is more than the gap's length later the marker stays at the last record's
// place and jumps to the next one's when its time comes. A gap is longer than
// the journey's stop time (series.stopSeconds, --stop-minutes: a vehicle
// silent that long may have stopped and gone anywhere), and, where the
// records are thinned, than three of their usual steps.

const PLAYBACK_SPEEDS = [1, 10, 60, 600];

// The seconds of the clock after which the marker jumps instead of moving.
function gapSeconds(t, stopSeconds) {
  const steps = [];
  for (let i = 1; i < t.length; i += Math.max(1, Math.floor(t.length / 4000))) steps.push(t[i] - t[i - 1]);
  steps.sort((a, b) => a - b);
  const usual = steps.length ? steps[steps.length >> 1] : 0;
  return Math.max(stopSeconds > 0 ? stopSeconds : 180, 3 * usual);
}

// The index of the last of the sorted times at or before t; -1 when none is.
function lastAtOrBefore(ts, t) {
  let lo = 0, hi = ts.length;
  while (lo < hi) { const mid = (lo + hi) >> 1; if (ts[mid] <= t) lo = mid + 1; else hi = mid; }
  return lo - 1;
}

// The playback of dev (its track and chart) in a vehicle's view. state: the
// device's charts (see vehicleView); items: its stops and fuel events in the
// view with their markers (markerOf). Returns { setPeriod(min, max),
// remove(), api } or null when the device has no records with a time.
function addPlayback(page, dev, state, items, markerOf) {
  const chart = dev.chart || {};
  const ts = chart.t || [];
  if (ts.length === 0) return null;
  const track = dev.track || { t: [], lat: [], lng: [] };
  const { map } = page;
  const gap = gapSeconds(ts, page.report.series.stopSeconds);

  let from = ts[0], to = ts[ts.length - 1];
  let time = from;
  let playing = false;
  let speed = 60;
  let frame = 0, last = 0;

  // ---- What it draws: the bar, the panel, the marker, the charts' cursors
  const bar = el('div', 'playback');
  bar.id = 'playback';
  bar.appendChild(el('span', 'playback-title', T('playback')));
  const play = el('button', 'playback-play');
  play.type = 'button';
  bar.appendChild(play);
  const speeds = el('div', 'playback-speeds');
  speeds.setAttribute('role', 'group');
  for (const s of PLAYBACK_SPEEDS) {
    const b = el('button', null, '×' + s);
    b.type = 'button';
    b.dataset.speed = String(s);
    b.addEventListener('click', () => setSpeed(s));
    speeds.appendChild(b);
  }
  bar.appendChild(speeds);
  const slider = el('input', 'playback-slider');
  slider.type = 'range';
  slider.step = '1';
  bar.appendChild(slider);
  const panel = el('dl', 'playback-panel');
  const field = (key) => {
    const box = el('div');
    const dt = el('dt', null, T(key));
    const dd = el('dd', null, '–');
    box.appendChild(dt);
    box.appendChild(dd);
    panel.appendChild(box);
    return dd;
  };
  const shown = { time: field('time'), speed: field('speed'), fuel: field('fuel'), mileage: field('mileage') };
  const reached = el('div', 'playback-reached');
  bar.appendChild(panel);
  bar.appendChild(reached);
  document.getElementById('map').before(bar);

  // A marker of its own element: moving it moves that element alone.
  const marker = L.marker([0, 0], {
    icon: L.divIcon({ className: 'playback-marker', iconSize: [18, 18] }),
    pane: 'hover', interactive: false, keyboard: false,
  });
  const cursors = state.charts.map((u) => {
    const line = el('div', 'playback-cursor');
    u.over.appendChild(line);
    return line;
  });

  // The stops, fills and drains in time order, to highlight as they are reached.
  const events = items.filter((i) => i.from !== null && markerOf.has(i)).sort((a, b) => a.from - b.from);
  let passed = 0;  // events[0..passed) are highlighted

  play.addEventListener('click', () => (playing ? pause() : start()));
  slider.addEventListener('input', () => { pause(); seek(Number(slider.value)); });

  // ---- Where the marker is at a time
  function recordAt(t) {
    return Math.max(0, lastAtOrBefore(ts, t));
  }
  function placeAt(t) {
    const i = lastAtOrBefore(ts, t);
    // Within a gap the vehicle stays where it was last heard of.
    const at = i >= 0 && i + 1 < ts.length && ts[i + 1] - ts[i] > gap && t < ts[i + 1] ? ts[i] : t;
    return positionAt(track, at);
  }

  function draw() {
    const i = recordAt(time);
    const p = placeAt(time);
    if (p) {
      marker.setLatLng(p);
      if (!map.hasLayer(marker)) marker.addTo(map);
    }
    shown.time.textContent = timeText(ts[i]);
    const v = (arr, div, dec) => (arr && arr[i] !== null && arr[i] !== undefined ? (arr[i] / div).toFixed(dec) : '–');
    shown.speed.textContent = v(chart.speed, 10, 1) + ' km/h';
    shown.fuel.textContent = chart.fuel && chart.fuel[i] ? (chart.fuel[i] / 100).toFixed(2) : '–';
    shown.mileage.textContent = v(chart.mileage, 1000, 3) + ' km';
    slider.value = String(Math.round(time));
    for (let c = 0; c < state.charts.length; c++) {
      const u = state.charts[c];
      const x = u.valToPos(time, 'x');
      const inside = time >= u.scales.x.min && time <= u.scales.x.max;
      cursors[c].style.display = inside ? 'block' : 'none';
      cursors[c].style.transform = 'translateX(' + x + 'px)';
    }
    highlight();
    bar.dataset.record = String(i);
  }

  function highlight() {
    let n = 0, hi = events.length;
    while (n < hi) { const mid = (n + hi) >> 1; if (events[mid].from <= time) n = mid + 1; else hi = mid; }
    if (n === passed) return;
    for (let k = Math.min(n, passed); k < Math.max(n, passed); k++) {
      const m = markerOf.get(events[k]);
      const on = k < n;
      m.setStyle(on ? { color: COLORS.selection, weight: 4 } : { color: '#ffffff', weight: events[k].kind === 'stop' ? 2 : 2.5 });
      if (on) m.bringToFront();
    }
    passed = n;
    const e = passed > 0 ? events[passed - 1] : null;
    reached.textContent = e ? (e.kind === 'stop' ? T('stop') : T(e.kind)) + ' · ' + timeText(e.from) : '';
  }

  // ---- Playing
  function tick(now) {
    frame = 0;
    if (!playing) return;
    const dt = Math.min(0.25, (now - last) / 1000);
    last = now;
    time = Math.min(to, time + dt * speed);
    draw();
    if (time >= to) { pause(); return; }
    frame = requestAnimationFrame(tick);
  }
  function start() {
    if (time >= to) time = from;
    playing = true;
    showState();
    last = performance.now();
    if (!frame) frame = requestAnimationFrame(tick);
  }
  function pause() {
    playing = false;
    if (frame) cancelAnimationFrame(frame);
    frame = 0;
    showState();
  }
  function seek(t) {
    time = Math.min(to, Math.max(from, t));
    draw();
  }
  // One record on (+1) or back (-1) from the one shown, within the period.
  function step(by) {
    pause();
    const i = lastAtOrBefore(ts, time);
    let j = by > 0 ? i + 1 : (ts[i] < time ? i : i - 1);
    j = Math.min(ts.length - 1, Math.max(0, j));
    seek(ts[j]);
  }
  function setSpeed(s) {
    speed = s;
    showState();
  }
  function showState() {
    play.textContent = playing ? '❚❚' : '▶';
    play.title = playing ? T('pause') : T('play');
    play.setAttribute('aria-label', play.title);
    bar.classList.toggle('playing', playing);
    speeds.setAttribute('aria-label', T('playbackSpeed'));
    slider.setAttribute('aria-label', T('playbackTime'));
    for (const b of speeds.children) b.setAttribute('aria-pressed', String(Number(b.dataset.speed) === speed));
  }

  // Space plays and pauses, ← and → step; not while typing or on a control
  // that takes the keys itself. Before the map's own keys: the arrows step
  // the playback rather than pan the map (↑ and ↓ still pan it).
  function onKey(e) {
    if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey) return;
    const tag = e.target && e.target.tagName;
    if (tag === 'INPUT' && e.target !== slider) return;
    if (tag === 'TEXTAREA' || tag === 'SELECT' || (e.target && e.target.isContentEditable)) return;
    if (e.key === ' ' || e.code === 'Space') {
      if (tag === 'BUTTON' && e.target !== play) return;
      e.preventDefault();
      if (playing) pause(); else start();
    } else if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
      e.preventDefault();
      e.stopPropagation();
      step(e.key === 'ArrowRight' ? 1 : -1);
    }
  }
  document.addEventListener('keydown', onKey, true);

  function setPeriod(min, max) {
    from = Math.max(ts[0], Math.min(min, max));
    to = Math.min(ts[ts.length - 1], Math.max(min, max));
    if (to < from) { from = ts[0]; to = ts[ts.length - 1]; }
    slider.min = String(Math.floor(from));
    slider.max = String(Math.ceil(to));
    seek(time);
  }

  setPeriod(ts[0], ts[ts.length - 1]);
  showState();

  const api = {
    play: start, pause, seek, step, setSpeed,
    get time() { return time; },
    get playing() { return playing; },
    get period() { return { from, to }; },
    get gap() { return gap; },
    marker,
  };
  return {
    api,
    setPeriod,
    redraw() { if (!playing) draw(); },
    remove() {
      pause();
      document.removeEventListener('keydown', onKey, true);
      marker.remove();
      for (const c of cursors) c.remove();
      bar.remove();
      for (let k = 0; k < passed; k++) {
        const m = markerOf.get(events[k]);
        m.setStyle({ color: '#ffffff', weight: events[k].kind === 'stop' ? 2 : 2.5 });
      }
    },
  };
}
