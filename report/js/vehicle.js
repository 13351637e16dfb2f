// One vehicle's view (or every device of a one-device page): its track and
// markers on the map, its charts, its trips, stops and fuel events.
//
// shown: [{ dev, index }] the devices drawn (dev possibly cut to one day);
// period: null, or { from, to } that the items must begin in.
function vehicleView(page, shown, period) {
  const { map, popup, hoverMarker, selectionRenderer, hoverRenderer, fitTo, showView } = page;
  const { files, deviceOfPath, itemsOf } = page.report;
  const inView = (item) => !period || (item.from !== null && item.from >= period.from && item.from < period.to);
  const mine = (kind) => [].concat(...shown.map((s) => itemsOf(s.index)[kind])).filter(inView);
  const trips = mine('trip');
  const stops = mine('stop');
  const fuel = mine('fuel');
  const byIndex = [];
  for (const s of shown) byIndex[s.index] = s.dev;
  const layers = [];
  const add = (layer) => { layers.push(layer); return layer.addTo(map); };

  layers.push(addLegend(map, page.report.placeData));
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
    head.appendChild(el('h2', null, shown.length > 1 ? T('deviceSection', dev.devIDNO) : T('chartsSection', dev.devIDNO)));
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
    makeCharts(dev, state, box, { hover, period: onPeriod });
    charts.push(...state.charts);
  }

  function redrawCharts() {
    for (const c of charts) c.redraw(false, true);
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
    if (playback) playback.setPeriod(min, max);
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
  // The item's row marked, and its time on its device's charts.
  function markItem(item) {
    document.querySelectorAll('tr.selected').forEach((r) => r.classList.remove('selected'));
    if (item.row) item.row.classList.add('selected');
    for (const c of chartStates) c.selected = null;
    const state = chartsByDevice[item.device];
    if (state && item.from !== null) state.selected = { from: item.from, to: item.to === null ? item.from : item.to };
    redrawCharts();
  }

  function selectItem(item, fit) {
    markItem(item);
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

  // Playing the track back, in the view of one vehicle.
  const playback = shown.length === 1 && chartStates.length === 1
    ? addPlayback(page, shown[0].dev, chartStates[0], stops.concat(fuel), markerOf) : null;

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
  itemTable('trips', trips, columnsOf('trip'));
  itemTable('stops', stops, columnsOf('trip'), TEXTS[language].columns.stop);
  itemTable('fuel', fuel, columnsOf('fuel'));
  setText('trips-count', String(trips.length));
  setText('stops-count', String(stops.length));
  setText('fuel-count', String(fuel.length));

  // Visits and speeding: a row shows its time on the track and the charts,
  // and its place or line on the map.
  const places = placeTables(page.report.placeData, shown, {
    add, inView,
    clear() { clearSelection(); fitAll(true); },
    select(item, b, outline) {
      markItem(item);
      fadeTrack(true);
      const along = drawSelection(item.device, item.from === null ? -Infinity : item.from, item.to === null ? Infinity : item.to);
      if (outline) selectionLayer.addLayer(outline);
      const fit = b && b.isValid() ? b : along;
      if (fit && fit.isValid()) fitTo(fit, { padding: [40, 40], maxZoom: 17 });
      scrollToMap();
    },
  });

  return {
    charts, markers, selectItem, fitAll, playback: playback ? playback.api : null,
    drawn() { for (const c of chartStates) c.live = true; },
    remove() {
      if (playback) playback.remove();
      for (const l of layers) l.remove();
      for (const u of charts) u.destroy();
      devicesBox.replaceChildren();
      for (const id of ['trips', 'stops', 'fuel']) emptyTable(id);
      places.remove();
      for (const item of trips.concat(stops, fuel)) item.row = null;
    },
  };
}

