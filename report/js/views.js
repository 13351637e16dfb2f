// Switching views: the fleet, a vehicle, or a day of it; the parts of the page
// that follow the view (the way back, the panels, the picked rows, the days).

// Adds show, pickVehicle, pickDay and showFleet to page (and to the page's
// window.gorvane, for the tests and the curious).
function addViews(page) {
  const { devices, fleet, dayRange, daysOf } = page.report;
  const { gorvane, popup, hoverMarker } = page;

  // Shows a view: the fleet (device null), a device, or a day of it.
  function show(device, date) {
    const mine = beginViewRows();
    popup.remove();
    hoverMarker.remove();
    if (page.current) page.current.remove();
    page.current = null;
    let period = null;
    let current;
    if (device === null) {
      current = fleetView(page);
    } else {
      let dev = devices[device];
      if (date) {
        const r = dayRange(date);
        if (r) {
          period = { from: r.from, to: r.to, date };
          dev = Object.assign({}, dev, { track: sliceColumns(dev.track, r.from, r.to), chart: sliceColumns(dev.chart, r.from, r.to) });
        }
      }
      const shown = fleet ? [{ dev, index: device }] : devices.map((d, index) => ({ dev: index === device ? dev : d, index }));
      current = vehicleView(page, shown, period);
    }
    page.current = current;
    gorvane.view = { device, date: period ? date : null };
    gorvane.charts = current.charts;
    gorvane.markers = current.markers;
    gorvane.lines = current.lines || null;
    gorvane.playback = current.playback || null;
    showPicked(device, period ? date : null);
    requestAnimationFrame(() => requestAnimationFrame(() => {
      if (mine !== generation) return;
      if (current.drawn) current.drawn();
      gorvane.views++;
      if (window.gorvaneReady) whenIdle(addLaterRows);
    }));
  }

  function pickVehicle(index) {
    show(index, null);
    scrollToMap();
  }
  function pickDay(index, date) {
    const same = gorvane.view && gorvane.view.device === index && gorvane.view.date === date;
    show(index, same ? null : date);
  }
  function showFleet() { show(null, null); }

  // The parts of the page for the view shown: the vehicle's name and the way
  // back, its days, the vehicles' table's picked row.
  function showPicked(device, date) {
    const vehicle = fleet && device !== null;
    document.getElementById('view-bar').hidden = !fleet && !date;
    setText('view-title', vehicle || date
      ? (fleet ? T('vehicleView', devices[device].devIDNO) : T('deviceView', devices[device].devIDNO)) + (date ? ' · ' + date : '')
      : T('fleetView', devices.length));
    const back = document.getElementById('back');
    back.hidden = !vehicle && !date;
    back.textContent = date ? T('allDays') : T('wholeFleet');
    for (const id of ['trips-panel', 'stops-panel', 'fuel-panel']) {
      document.getElementById(id).hidden = fleet && !vehicle;
    }
    for (const id of ['visits-panel', 'speeding-panel']) {
      document.getElementById(id).hidden = !page.report.placeData || (fleet && !vehicle);
    }
    setText('map-hint', fleet && !vehicle
      ? T('hintFleet')
      : T('hintVehicle'));
    document.querySelectorAll('#vehicles tbody tr').forEach((tr) => {
      tr.classList.toggle('picked', Number(tr.dataset.device) === device);
    });
    const dayDevice = fleet ? device : 0;
    fillDays(dayDevice, date);
  }

  // A vehicle's days: a click on one shows it alone, again all days.
  let daysShown = null;
  function fillDays(device, date) {
    const rows = device === null || device === undefined ? [] : daysOf[device] || [];
    const panel = document.getElementById('days-panel');
    // One vehicle's page shows its days only when there are several.
    panel.hidden = rows.length === 0 || (!fleet && rows.length < 2);
    const key = String(device) + ' ' + language;
    if (daysShown !== key) {
      daysShown = key;
      emptyTable('days');
      if (!panel.hidden) {
        fillTable('days', rows, columnsOf('day'), (row, k) => {
          if (k === 'moving') return durationText(row.movingSeconds);
          if (k === 'stopped') return durationText(row.stoppedSeconds);
          return dailyText(row, k);
        }, (i) => pickDay(device, rows[i].date), (i, tr) => { tr.dataset.date = String(rows[i].date); },
        (k) => (k === 'date' || k === 'firstDatetime' || k === 'lastDatetime' ? '' : 'num'));
        document.getElementById('days').dataset.lasting = '1';
      }
      setText('days-count', String(rows.length));
      setText('days-title', fleet && device !== null ? T('daysOf', devices[device].devIDNO) : T('days'));
    }
    document.querySelectorAll('#days tbody tr').forEach((tr) => tr.classList.toggle('picked', tr.dataset.date === date));
  }

  Object.assign(page, { show, pickVehicle, pickDay, showFleet });
  Object.assign(gorvane, { pickVehicle, pickDay, showFleet });
}
