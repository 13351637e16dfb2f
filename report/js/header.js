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
  add(T('period'), periodText(t.first, t.last));
  add(T('driven'), t.driveKm + ' km', T('tripsOnly'));
  add(T('moving'), durationText(t.moving));
  add(T('stopped'), durationText(t.stopped));
  add(T('fuelUsed'), t.fuelUsed);
  add(T('fills'), String(t.fills), t.fills ? ' +' + t.fuelFilled : '');
  add(T('drains'), String(t.drains), t.drains ? ' −' + t.fuelDrained : '');
  return dl;
}

function writeHeader(series, devices, files) {
  const ids = [];
  for (const d of devices) if (!ids.includes(d.devIDNO)) ids.push(d.devIDNO);
  const many = ids.length > 8 ? T('someVehicles', ids.length, ids.slice(0, 6).join(', '), ids.length - 6)
    : (ids.length === 1 ? T('device', ids.join(', ')) : T('devices', ids.join(', ')));
  setText('subtitle', many + ' · ' + T('fileCount', files.length));
  document.title = T('documentTitle', ids.length > 8 ? T('vehicleCount', ids.length) : ids.join(', '));
  const tz = series.timeZone;
  setText('clock', tz === null || tz === undefined
    ? T('clockRecorded')
    : T('clockUtc', tz === 'Z' ? '' : tz));
  const old = document.getElementById('totals');
  const dl = devices.length > 1
    ? totalsList(devices, [[T('devicesTotal'), String(devices.length)]], fleetDriveKm(series, devices))
    : totalsList(devices, []);
  dl.id = 'totals';
  old.replaceWith(dl);
  setText('generator', T('madeBy', series.generator || 'gorvane-export',
    files.length <= 20 ? files.map((f) => f.path).join(', ') : T('manyFiles', files.length)));
}
