// The map's legends (speed bands and markers; the fleet's vehicles) and the
// popups of its markers.

function addLegend(map, placeData) {
  const legend = L.control({ position: 'bottomright' });
  legend.onAdd = () => {
    const box = el('div', 'legend');
    box.appendChild(el('div', 'legend-title', T('speed')));
    BANDS.forEach((b, i) => {
      const row = el('div', 'legend-row');
      const sw = el('span', 'swatch line');
      sw.style.background = b.color;
      row.appendChild(sw);
      row.appendChild(document.createTextNode(T('bands')[i]));
      box.appendChild(row);
    });
    for (const [label, color] of [[T('stop'), COLORS.stop], [T('fill'), COLORS.fill], [T('drain'), COLORS.drain]]) {
      const row = el('div', 'legend-row');
      const sw = el('span', 'swatch dot');
      sw.style.background = color;
      row.appendChild(sw);
      row.appendChild(document.createTextNode(label));
      box.appendChild(row);
    }
    // With places: the stretches of speeding and the places themselves.
    if (placeData) {
      for (const [label, color, kind] of [[T('speedingLegend'), COLORS.speeding, 'line'], [T('placeLegend'), COLORS.place, 'dot']]) {
        const row = el('div', 'legend-row');
        const sw = el('span', 'swatch ' + kind);
        sw.style.background = color;
        row.appendChild(sw);
        row.appendChild(document.createTextNode(label));
        box.appendChild(row);
      }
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
    box.appendChild(el('div', 'legend-title', T('vehicles')));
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
  for (const [k, v] of [[T('popupDevice'), device]].concat(rows)) {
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
  return popupBox(T('stop'), p.devIDNO, [
    [T('arrival'), cellText(p, 'start')],
    [T('departure'), cellText(p, 'end')],
    [T('duration'), durationText(p.seconds)],
  ], p.path);
}

function fuelPopup(item) {
  const p = item.props;
  return popupBox(item.kind === 'fill' ? T('fill') : T('drain'), p.devIDNO, [
    [T('time'), cellText(p, 'start')],
    [T('before'), cellText(p, 'before')],
    [T('after'), cellText(p, 'after')],
    [T('change'), cellText(p, 'change')],
  ], p.path);
}

