// The map: the speed bands and colours of the track, the track as lines of
// one band each, where a device was at a time, the map itself and its tiles.

// The speed bands of the track, slowest first.
const BANDS = [
  { below: 10, color: '#94a3b8' },
  { below: 30, color: '#38bdf8' },
  { below: 50, color: '#2563eb' },
  { below: 70, color: '#16a34a' },
  { below: 90, color: '#ca8a04' },
  { below: 110, color: '#ea580c' },
  { below: Infinity, color: '#dc2626' },
];

function bandOf(speedTenths) {
  const v = (speedTenths || 0) / 10;
  for (let i = 0; i < BANDS.length; i++) if (v < BANDS[i].below) return i;
  return BANDS.length - 1;
}

const COLORS = {
  stop: '#475569', fill: '#059669', drain: '#dc2626', selection: '#f59e0b', place: '#7c3aed', speeding: '#db2777',
};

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

// The map, the same for every view, with its panes, the hover marker that
// follows a chart's cursor and the one popup of the markers.
function createMap(series) {
  const map = L.map('map', { zoomControl: false, preferCanvas: true, zoomSnap: 0.25, zoomDelta: 0.5, wheelPxPerZoomLevel: 90 });
  map.createPane('selection').style.zIndex = 450;
  map.createPane('hover').style.zIndex = 660;
  const selectionRenderer = L.canvas({ pane: 'selection' });
  const hoverRenderer = L.svg({ pane: 'hover' });

  const relabelTiles = addTiles(map, series.tiles);
  let zoom = null;
  const leafletPrefix = map.attributionControl.options.prefix;
  function relabel(first) {
    map.attributionControl.setPrefix(language === 'en' ? leafletPrefix
      : '<a href="https://leafletjs.com" title="' + T('leafletTitle') + '">Leaflet</a>');
    if (!first) relabelTiles();  // the first time the tile layer has its own
    if (zoom) zoom.remove();
    zoom = L.control.zoom({ zoomInTitle: T('zoomIn'), zoomOutTitle: T('zoomOut') }).addTo(map);
  }
  relabel(true);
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
  // Leaflet's own words (its popups' close button, its link's title) in the
  // page's language.
  map.on('popupopen', (e) => {
    const close = e.popup.getElement() && e.popup.getElement().querySelector('.leaflet-popup-close-button');
    if (close) close.setAttribute('aria-label', T('closePopup'));
  });
  return { map, selectionRenderer, hoverRenderer, showView, fitTo, hoverMarker, popup, relabelMap: relabel };
}

// The tiles of url, when it is a web address; returns what puts the tiles'
// texts (attribution, the note that they could not load) in the page's
// language again.
function addTiles(map, url) {
  if (typeof url !== 'string' || !/^https?:\/\//i.test(url)) return () => {};
  const osm = /^https?:\/\/([a-z]\.)?tile\.openstreetmap\.org\//i.test(url);
  const attribution = () => (osm ? T('osmAttribution') : T('otherTiles'));
  const layer = L.tileLayer(url, { maxZoom: 19, attribution: attribution() });
  let note = null;
  layer.on('tileerror', () => {
    if (note) return;
    map.getContainer().classList.add('tiles-offline');
    note = el('div', 'map-note', T('tilesOffline'));
    const control = L.control({ position: 'topright' });
    control.onAdd = () => note;
    control.addTo(map);
  });
  layer.addTo(map);
  return () => {
    if (map.attributionControl) map.attributionControl.removeAttribution(layer.options.attribution);
    layer.options.attribution = attribution();
    if (map.attributionControl) map.attributionControl.addAttribution(layer.options.attribution);
    if (note) note.textContent = T('tilesOffline');
  };
}

function scrollToMap() {
  const mapBox = document.getElementById('map').getBoundingClientRect();
  if (mapBox.bottom < 0 || mapBox.top > window.innerHeight) {
    document.getElementById('map').scrollIntoView({ behavior: 'smooth', block: 'start' });
  }
}
