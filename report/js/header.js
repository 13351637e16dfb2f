// The page's header (what the page shows, its clock, its totals) and footer.

function periodText(first, last) {
  if (!first) return '–';
  const a = first.replace('T', ' '), b = (last || first).replace('T', ' ');
  if (a.slice(0, 10) === b.slice(0, 10)) return a + ' – ' + b.slice(11);
  return a + ' – ' + b;
}

function totalsList(devs, extra, driveKm) {
  const t = totalsOf(devs);
  if (driveKm !== undefined && driveKm !== null) t.driveKm = driveKm;
  const dl = el('dl', 'totals');
  const add = (label, value, note) => {
    const box = el('div', 'total');
    box.appendChild(el('dt', null, label));
    const dd = el('dd', null, value);
    if (note) dd.appendChild(el('span', 'note', note));
    box.appendChild(dd);
    dl.appendChild(box);
  };
  for (const [label, value] of extra || []) add(label, value);
  add('Period', periodText(t.first, t.last));
  add('Distance driven', t.driveKm + ' km', ' trips only');
  add('Moving', durationText(t.moving));
  add('Stopped', durationText(t.stopped));
  add('Fuel used', t.fuelUsed);
  add('Fills', String(t.fills), t.fills ? ' +' + t.fuelFilled : '');
  add('Drains', String(t.drains), t.drains ? ' −' + t.fuelDrained : '');
  return dl;
}

function writeHeader(series, devices, files) {
  const ids = [];
  for (const d of devices) if (!ids.includes(d.devIDNO)) ids.push(d.devIDNO);
  const many = ids.length > 8 ? ids.length + ' vehicles: ' + ids.slice(0, 6).join(', ') + ' and ' + (ids.length - 6) + ' more'
    : (ids.length === 1 ? 'Device ' : 'Devices ') + ids.join(', ');
  setText('subtitle', many + ' · ' + files.length + (files.length === 1 ? ' file' : ' files'));
  document.title = 'Gorvane report · ' + (ids.length > 8 ? ids.length + ' vehicles' : ids.join(', '));
  const tz = series.timeZone;
  setText('clock', tz === null || tz === undefined
    ? 'Times as the device recorded them'
    : 'Times in UTC (the device clock was UTC' + (tz === 'Z' ? '' : tz) + ')');
  const old = document.getElementById('totals');
  const dl = devices.length > 1
    ? totalsList(devices, [['Devices', String(devices.length)]], fleetDriveKm(series, devices))
    : totalsList(devices, []);
  dl.id = 'totals';
  old.replaceWith(dl);
  setText('generator', 'Made by ' + (series.generator || 'gorvane-export') + ' from ' +
    (files.length <= 20 ? files.map((f) => f.path).join(', ') : files.length + ' files, each in the table of files') + '.');
}
