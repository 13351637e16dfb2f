// Places, visits and speeding: the places on the map of every view, and for
// the vehicles shown their visits and stretches above the limit (tables, and
// the stretches drawn over the track). The data: #gorvane-places,
// #gorvane-visits and #gorvane-speeding, there when the page was written
// with places or a speed limit.

// The three collections' features, each visit and stretch as an item of its
// device; null when the page has none.
function readPlaceData(report) {
  const box = document.getElementById('gorvane-places');
  if (!box) return null;
  const read = (id) => {
    const node = document.getElementById(id);
    if (!node) return [];
    const text = node.textContent;
    const features = (JSON.parse(text).features) || [];
    findPropertiesTexts(text, features);
    return features;
  };
  const places = read('gorvane-places');
  const placeByName = new Map();
  for (const f of places) if (!placeByName.has(f.properties.name)) placeByName.set(f.properties.name, f);
  const deviceOf = (p) => {
    const byPath = report.deviceOfPath.get(p.path);
    if (byPath !== undefined) return byPath;
    return report.devices.findIndex((d) => d.devIDNO === p.devIDNO);
  };
  const item = (kind, startKey, endKey) => (f) => ({
    feature: f, props: f.properties, kind, device: deviceOf(f.properties),
    from: isoSeconds(f.properties[startKey]), to: isoSeconds(f.properties[endKey]), row: null,
  });
  const visits = read('gorvane-visits').map(item('visit', 'arrive', 'leave'));
  for (const v of visits) v.place = placeByName.get(v.props.place) || null;
  const speeding = read('gorvane-speeding').map(item('speeding', 'start', 'end'));
  return { places, visits, speeding };
}

// A place as a layer: a circle of its radius, or its polygons with holes.
function placeLayer(f, style) {
  const g = f.geometry;
  const ll = (c) => [c[1], c[0]];
  if (g.type === 'Point') return L.circle(ll(g.coordinates), Object.assign({ radius: f.properties.radius }, style));
  const polygons = g.type === 'MultiPolygon' ? g.coordinates : [g.coordinates];
  return L.polygon(polygons.map((rings) => rings.map((ring) => ring.map(ll))), style);
}

// The places on the map, under the tracks, with their names; they stay from
// view to view.
function drawPlaces(map, data) {
  if (!data || data.places.length === 0) return null;
  map.createPane('places').style.zIndex = 350;
  const renderer = L.canvas({ pane: 'places' });
  const group = L.layerGroup();
  for (const f of data.places) {
    const p = f.properties;
    const layer = placeLayer(f, {
      renderer, pane: 'places', color: COLORS.place, weight: 2, opacity: 0.9, fillColor: COLORS.place, fillOpacity: 0.12,
    });
    layer.bindTooltip(p.name + (p.speedLimit !== null && p.speedLimit !== undefined ? ' · ' + p.speedLimit.toFixed(1) + ' km/h' : ''));
    group.addLayer(layer);
  }
  return group.addTo(map);
}

// The visits and stretches of the devices shown in their tables, the
// stretches on the map. `view` gives the vehicle's view's ways of showing
// a period: add(layer), inView(item), select(item, bounds, outline).
function placeTables(data, shown, view) {
  const panels = ['visits-panel', 'speeding-panel'];
  for (const id of panels) document.getElementById(id).hidden = !data;
  if (!data) return { remove() {} };
  const mine = new Set(shown.map((s) => s.index));
  const visits = data.visits.filter((i) => mine.has(i.device) && view.inView(i));
  const speeding = data.speeding.filter((i) => mine.has(i.device) && view.inView(i));
  const lines = new Map();
  for (const item of speeding) {
    const g = item.feature.geometry;
    if (!g || g.type !== 'LineString' || g.coordinates.length === 0) continue;
    const line = view.add(L.polyline(g.coordinates.map((c) => [c[1], c[0]]), {
      color: COLORS.speeding, weight: 6, opacity: 0.9,
    }));
    line.on('click', () => view.select(item, line.getBounds(), null));
    lines.set(item, line);
  }
  const table = (id, list, columns, bounds, outline) => {
    fillTable(id, list, columns.filter(([k]) => shown.length > 1 || k !== 'devIDNO'),
      (item, k) => cellText(item.props, k), (i) => {
        const item = list[i];
        if (item.row && item.row.classList.contains('selected')) { view.clear(); return; }
        view.select(item, bounds(item), outline(item));
      }, (i, tr) => { list[i].row = tr; },
      (k) => (k === 'devIDNO' || k === 'place' || k === 'arrive' || k === 'leave' || k === 'start' || k === 'end' ||
              k === 'path' ? '' : 'num'));
  };
  // A circle knows its bounds only on a map: they are worked out here.
  const placeBounds = (item) => {
    const f = item.place;
    if (!f) return null;
    if (f.geometry.type === 'Point') {
      return L.latLng(f.geometry.coordinates[1], f.geometry.coordinates[0]).toBounds(2 * f.properties.radius);
    }
    return placeLayer(f, {}).getBounds();
  };
  table('visits', visits, columnsOf('visit'), placeBounds,
    (item) => (item.place ? placeLayer(item.place, { color: COLORS.selection, weight: 4, fill: false, interactive: false }) : null));
  table('speeding', speeding, columnsOf('speeding'), (item) => (lines.get(item) ? lines.get(item).getBounds() : null),
    () => null);
  setText('visits-count', String(visits.length));
  setText('speeding-count', String(speeding.length));
  return {
    remove() {
      for (const id of ['visits', 'speeding']) emptyTable(id);
      for (const item of visits.concat(speeding)) item.row = null;
    },
  };
}
