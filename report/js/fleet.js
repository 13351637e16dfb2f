// The fleet: its view on the map (every vehicle in its colour) and its
// tables of vehicles, drains and fills.

// Places drawn for the whole fleet at most: each vehicle's track is thinned
// to its share (the first and last place always kept).
const FLEET_PLACES = 120000;

// The fleet's view: every vehicle in its colour, no markers.
function fleetView(page) {
  const { map, fitTo } = page;
  const { devices } = page.report;
  const pickVehicle = page.pickVehicle;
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

// The fleet's tables: the vehicles with the sums of their days (a click shows
// a vehicle alone), and every drain and fill of the fleet.
function fleetTables(page) {
  const { series, devices, daysOf, clockOffset, fuelEvents } = page.report;
  const { gorvane, pickVehicle, showFleet } = page;
  const vehicles = devices.map((dev, index) => vehicleFigures(dev, daysOf[index], clockOffset));
  const fleetKm = fleetDriveKm(series, devices);
  const table = document.getElementById('vehicles');
  table.dataset.lasting = '1';
  const columns = columnsOf('vehicle').concat(series.speedLimit !== undefined ? columnsOf('vehicleSpeeding') : []);
  const order = vehicles.map((_, i) => i);
  let sortKey = null, sortDown = false;
  const head = document.createElement('tr');
  for (const [k, label] of columns) {
    const th = el('th', k === 'devIDNO' || k === 'color' ? null : 'num', label);
    th.dataset.col = k;
    if (k !== 'color') {
      th.classList.add('sortable');
      th.tabIndex = 0;
      th.title = T('sortBy', label || k);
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
    for (const [k] of columns) {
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
  const fuelText = (item, k) => {
    if (k === 'place') return cellText(item.props, 'lat') + ', ' + cellText(item.props, 'lng');
    return cellText(item.props, k);
  };
  const showEvent = (list) => (i) => {
    const item = list[i];
    if (item.device < 0) return;
    page.show(item.device, null);
    page.current.selectItem(item, true);
  };
  for (const [id, list] of [['drains', drains], ['fills', fills]]) {
    document.getElementById(id).dataset.lasting = '1';
    fillTable(id, list, columnsOf('fleetFuel'), fuelText, showEvent(list), null,
      (k) => (k === 'devIDNO' || k === 'start' || k === 'place' ? '' : 'num'));
  }
  setText('drains-count', String(drains.length));
  setText('fills-count', String(fills.length));
  gorvane.drains = drains.map((i) => i.feature);
  gorvane.fills = fills.map((i) => i.feature);
}

