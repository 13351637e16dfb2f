// The page's texts, one table per language (zh: Simplified Chinese, en:
// English), each with the same keys; no text a reader sees is written
// anywhere else. A text is a string, or a function of the figures it names
// (figures and dates keep one form in every language). A key missing from a
// language falls back to English. Column headings are per table: the data's
// key and its heading; a key without a heading shows as itself (the data's
// own name). To add a table: its keys in COLUMN_KEYS, its headings under
// `columns` in each language.

const COLUMN_KEYS = {
  trip: ['devIDNO', 'start', 'end', 'seconds', 'startLat', 'startLng', 'endLat', 'endLng', 'gpsKm', 'mileageKm',
    'maxSpeed', 'avgSpeed', 'startFuel', 'endFuel', 'fuelUsed', 'path'],
  fuel: ['devIDNO', 'kind', 'start', 'end', 'lat', 'lng', 'before', 'after', 'change', 'path'],
  vehicle: ['color', 'devIDNO', 'days', 'driveKm', 'movingHours', 'stoppedHours', 'fuelUsed', 'fills', 'fuelFilled',
    'drains', 'fuelDrained', 'maxSpeed'],
  fleetFuel: ['devIDNO', 'start', 'place', 'before', 'after', 'change'],
  day: ['date', 'firstDatetime', 'lastDatetime', 'driveKm', 'mileageKm', 'maxSpeed', 'moving', 'stopped', 'trips',
    'fuelUsed', 'fills', 'fuelFilled', 'drains', 'fuelDrained', 'records'],
  visit: ['devIDNO', 'place', 'arrive', 'leave', 'seconds', 'stoppedSeconds', 'path'],
  speeding: ['devIDNO', 'start', 'end', 'seconds', 'limit', 'maxSpeed', 'avgSpeed', 'gpsKm', 'maxLat', 'maxLng', 'path'],
  // The vehicles' table's columns of speeding, when the page has a limit.
  vehicleSpeeding: ['speeding', 'speedingSeconds'],
};

const TEXTS = {
  en: {
    languageName: 'English',
    language: 'Language',
    reportTitle: 'Track report',
    documentTitle: (what) => 'Gorvane report · ' + what,
    vehicles: 'Vehicles',
    vehiclesNote: 'The sums of each vehicle\'s days. Click a heading to sort by it; click a vehicle to see it alone.',
    mapLabel: 'Map of the track',
    hintVehicle: 'Drag across a chart to see that period\'s track; double-click it to see everything again. Click a row of a table to find it on the map.',
    hintFleet: 'Each vehicle in its own colour. Click a vehicle in its table, in the legend or on the map to see it alone.',
    drains: 'Drains',
    fills: 'Fills',
    days: 'Days',
    daysOf: (id) => 'Days of vehicle ' + id,
    daysNote: 'Click a day to see it alone on the map and in the charts; click it again for all days.',
    trips: 'Trips',
    stops: 'Stops',
    fuelEvents: 'Fuel events',
    files: 'Files',
    licences: (leaflet, uplot) => 'Licences of ' + leaflet + ' and ' + uplot,
    none: 'None',
    failed: 'This report could not be drawn: ',

    // Header and totals
    someVehicles: (n, first, more) => n + ' vehicles: ' + first + ' and ' + more + ' more',
    device: (ids) => 'Device ' + ids,
    devices: (ids) => 'Devices ' + ids,
    fileCount: (n) => n + (n === 1 ? ' file' : ' files'),
    vehicleCount: (n) => n + ' vehicles',
    clockRecorded: 'Times as the device recorded them',
    clockUtc: (zone) => 'Times in UTC (the device clock was UTC' + zone + ')',
    devicesTotal: 'Devices',
    period: 'Period',
    driven: 'Distance driven',
    tripsOnly: ' trips only',
    moving: 'Moving',
    stopped: 'Stopped',
    fuelUsed: 'Fuel used',
    madeBy: (generator, from) => 'Made by ' + generator + ' from ' + from + '.',
    manyFiles: (n) => n + ' files, each in the table of files',
    hours: 'h', minutes: 'min', seconds: 's',

    // Map, legends, popups
    osmAttribution: '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> contributors',
    otherTiles: 'Map tiles from the tile server chosen for this report',
    tilesOffline: 'Map tiles could not be loaded; the track is drawn without them.',
    zoomIn: 'Zoom in',
    zoomOut: 'Zoom out',
    closePopup: 'Close popup',
    leafletTitle: 'A JavaScript library for interactive maps',
    speed: 'Speed',
    bands: ['under 10 km/h', '10–30', '30–50', '50–70', '70–90', '90–110', '110 km/h and over'],
    stop: 'Stop',
    fill: 'Fuel fill',
    drain: 'Fuel drain',
    kinds: {},
    popupDevice: 'Device',
    arrival: 'Arrival',
    departure: 'Departure',
    duration: 'Duration',
    time: 'Time',
    before: 'Before',
    after: 'After',
    change: 'Change',

    // Charts
    deviceSection: (id) => 'Device ' + id,
    chartsSection: (id) => 'Speed, fuel and mileage · device ' + id,
    fuel: 'Fuel',
    mileage: 'Mileage',
    noRecords: 'No records with a date and time.',

    // Views
    vehicleView: (id) => 'Vehicle ' + id,
    deviceView: (id) => 'Device ' + id,
    fleetView: (n) => 'The whole fleet: ' + n + ' vehicles',
    wholeFleet: 'Whole fleet',
    allDays: 'All days',
    sortBy: (label) => 'Sort by ' + label,

    // Playback
    playback: 'Playback',
    play: 'Play (Space)',
    pause: 'Pause (Space)',
    playbackSpeed: 'Playback speed',
    playbackTime: 'Playback time (← and → step one record)',

    // Places, visits and speeding
    visits: 'Visits',
    speeding: 'Speeding',
    speedingLegend: 'Speeding',
    placeLegend: 'Place',

    columns: {
      trip: {
        devIDNO: 'Device', start: 'Start', end: 'End', seconds: 'Seconds', startLat: 'Start lat', startLng: 'Start lng',
        endLat: 'End lat', endLng: 'End lng', gpsKm: 'GPS km', mileageKm: 'Mileage km', maxSpeed: 'Max speed',
        avgSpeed: 'Avg speed', startFuel: 'Start fuel', endFuel: 'End fuel', fuelUsed: 'Fuel used', path: 'File',
      },
      stop: { start: 'Arrival', end: 'Departure', startLat: 'Lat', startLng: 'Lng' },
      fuel: {
        devIDNO: 'Device', kind: 'Event', start: 'Start', end: 'End', lat: 'Lat', lng: 'Lng', before: 'Before',
        after: 'After', change: 'Change', path: 'File',
      },
      vehicle: {
        color: '', devIDNO: 'Vehicle', days: 'Days', driveKm: 'Driven km', movingHours: 'Moving h',
        stoppedHours: 'Stopped h', fuelUsed: 'Fuel used', fills: 'Fills', fuelFilled: 'Filled', drains: 'Drains',
        fuelDrained: 'Drained', maxSpeed: 'Max speed',
      },
      fleetFuel: { devIDNO: 'Vehicle', start: 'Start', place: 'Place', before: 'Before', after: 'After', change: 'Change' },
      day: {
        date: 'Date', firstDatetime: 'First time', lastDatetime: 'Last time', driveKm: 'Driven km',
        mileageKm: 'Mileage km', maxSpeed: 'Max speed', moving: 'Moving', stopped: 'Stopped', trips: 'Trips',
        fuelUsed: 'Fuel used', fills: 'Fills', fuelFilled: 'Filled', drains: 'Drains', fuelDrained: 'Drained',
        records: 'Records',
      },
      visit: {
        devIDNO: 'Device', place: 'Place', arrive: 'Arrive', leave: 'Leave', seconds: 'Seconds',
        stoppedSeconds: 'Stopped seconds', path: 'File',
      },
      speeding: {
        devIDNO: 'Device', start: 'Start', end: 'End', seconds: 'Seconds', limit: 'Limit', maxSpeed: 'Max speed',
        avgSpeed: 'Avg speed', gpsKm: 'GPS km', maxLat: 'Max lat', maxLng: 'Max lng', path: 'File',
      },
      vehicleSpeeding: { speeding: 'Speeding', speedingSeconds: 'Speeding s' },
      file: {
        path: 'File', devIDNO: 'Device', records: 'Records', firstDatetime: 'First time', lastDatetime: 'Last time',
        gpsKm: 'GPS km', driveKm: 'Driven km', firstMileage: 'First mileage', lastMileage: 'Last mileage',
        maxSpeed: 'Max speed', firstFuel: 'First fuel', lastFuel: 'Last fuel', unrealDates: 'Unreal dates',
        outOfRange: 'Out of range', timeBackwards: 'Time backwards', trailingBytes: 'Trailing bytes',
      },
    },
  },

  zh: {
    languageName: '中文',
    language: '语言',
    reportTitle: '轨迹报表',
    documentTitle: (what) => 'Gorvane 轨迹报表 · ' + what,
    vehicles: '车辆',
    vehiclesNote: '每辆车各日数据之和。点击列标题按该列排序；点击车辆单独查看该车。',
    mapLabel: '轨迹地图',
    hintVehicle: '在图表上拖动可查看该时段的轨迹；双击图表恢复全部。点击表格中的一行可在地图上找到它。',
    hintFleet: '每辆车一种颜色。点击车辆表、图例或地图上的车辆可单独查看该车。',
    drains: '油量异常下降',
    fills: '加油',
    days: '每日统计',
    daysOf: (id) => '车辆 ' + id + ' 的每日统计',
    daysNote: '点击某一天可在地图和图表中单独查看该日；再次点击恢复全部日期。',
    trips: '行程',
    stops: '停车',
    fuelEvents: '加油与油量异常下降',
    files: '文件',
    licences: (leaflet, uplot) => leaflet + ' 与 ' + uplot + ' 的许可证',
    none: '无',
    failed: '无法绘制此报表：',

    someVehicles: (n, first, more) => n + ' 辆车：' + first + ' 等另外 ' + more + ' 辆',
    device: (ids) => '设备 ' + ids,
    devices: (ids) => '设备 ' + ids,
    fileCount: (n) => n + ' 个文件',
    vehicleCount: (n) => n + ' 辆车',
    clockRecorded: '时间为设备记录的时间',
    clockUtc: (zone) => '时间为 UTC（设备时钟为 UTC' + zone + '）',
    devicesTotal: '设备数',
    period: '时间段',
    driven: '行驶里程',
    tripsOnly: ' 仅计行程',
    moving: '行驶时长',
    stopped: '停车时长',
    fuelUsed: '耗油量',
    madeBy: (generator, from) => '由 ' + generator + ' 根据 ' + from + ' 生成。',
    manyFiles: (n) => n + ' 个文件，详见文件表',
    hours: '小时', minutes: '分', seconds: '秒',

    osmAttribution: '&copy; <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a> 贡献者',
    otherTiles: '地图图块来自为本报表选定的图块服务器',
    tilesOffline: '地图图块无法加载；轨迹在没有底图的情况下绘制。',
    zoomIn: '放大',
    zoomOut: '缩小',
    closePopup: '关闭弹出框',
    leafletTitle: '交互式地图的 JavaScript 库',
    speed: '速度',
    bands: ['低于 10 km/h', '10–30', '30–50', '50–70', '70–90', '90–110', '110 km/h 及以上'],
    stop: '停车点',
    fill: '加油',
    drain: '油量异常下降',
    kinds: { fill: '加油', drain: '油量异常下降', trip: '行程', stop: '停车' },
    popupDevice: '设备编号',
    arrival: '到达时间',
    departure: '离开时间',
    duration: '时长',
    time: '时间',
    before: '变化前油量',
    after: '变化后油量',
    change: '变化量',

    deviceSection: (id) => '设备 ' + id,
    chartsSection: (id) => '速度、油量与里程 · 设备 ' + id,
    fuel: '油量',
    mileage: '里程',
    noRecords: '没有带日期和时间的记录。',

    vehicleView: (id) => '车辆 ' + id,
    deviceView: (id) => '设备 ' + id,
    fleetView: (n) => '全部车辆：' + n + ' 辆',
    wholeFleet: '全部车辆',
    allDays: '全部日期',
    sortBy: (label) => '按' + label + '排序',

    playback: '轨迹回放',
    play: '播放（空格键）',
    pause: '暂停（空格键）',
    playbackSpeed: '回放速度',
    playbackTime: '回放时间（← 与 → 逐条记录）',

    // Places, visits and speeding
    visits: '区域到访',
    speeding: '超速',
    speedingLegend: '超速路段',
    placeLegend: '区域',

    columns: {
      trip: {
        devIDNO: '设备编号', start: '开始时间', end: '结束时间', seconds: '时长（秒）', startLat: '起点纬度',
        startLng: '起点经度', endLat: '终点纬度', endLng: '终点经度', gpsKm: 'GPS 里程（km）',
        mileageKm: '里程（km）', maxSpeed: '最高速度', avgSpeed: '平均速度', startFuel: '起始油量',
        endFuel: '结束油量', fuelUsed: '耗油量', path: '文件',
      },
      stop: { start: '到达时间', end: '离开时间', startLat: '纬度', startLng: '经度' },
      fuel: {
        devIDNO: '设备编号', kind: '事件', start: '开始时间', end: '结束时间', lat: '纬度', lng: '经度',
        before: '变化前油量', after: '变化后油量', change: '变化量', path: '文件',
      },
      vehicle: {
        color: '', devIDNO: '车辆', days: '天数', driveKm: '行驶里程（km）', movingHours: '行驶时长（小时）',
        stoppedHours: '停车时长（小时）', fuelUsed: '耗油量', fills: '加油次数', fuelFilled: '加油量',
        drains: '油量异常下降次数', fuelDrained: '下降油量', maxSpeed: '最高速度',
      },
      fleetFuel: { devIDNO: '车辆', start: '时间', place: '位置', before: '变化前油量', after: '变化后油量', change: '变化量' },
      day: {
        date: '日期', firstDatetime: '首条记录时间', lastDatetime: '末条记录时间', driveKm: '行驶里程（km）',
        mileageKm: '里程（km）', maxSpeed: '最高速度', moving: '行驶时长', stopped: '停车时长', trips: '行程数',
        fuelUsed: '耗油量', fills: '加油次数', fuelFilled: '加油量', drains: '油量异常下降次数',
        fuelDrained: '下降油量', records: '记录数',
      },
      visit: {
        devIDNO: '设备编号', place: '区域', arrive: '进入时间', leave: '离开时间', seconds: '停留时长（秒）',
        stoppedSeconds: '停车时长（秒）', path: '文件',
      },
      speeding: {
        devIDNO: '设备编号', start: '开始时间', end: '结束时间', seconds: '时长（秒）', limit: '限速',
        maxSpeed: '最高速度', avgSpeed: '平均速度', gpsKm: 'GPS 里程（km）', maxLat: '最高速度处纬度',
        maxLng: '最高速度处经度', path: '文件',
      },
      vehicleSpeeding: { speeding: '超速次数', speedingSeconds: '超速时长（秒）' },
      file: {
        path: '文件', devIDNO: '设备编号', records: '记录数', firstDatetime: '首条记录时间', lastDatetime: '末条记录时间',
        gpsKm: 'GPS 里程（km）', driveKm: '行驶里程（km）', firstMileage: '起始里程', lastMileage: '结束里程',
        maxSpeed: '最高速度', firstFuel: '起始油量', lastFuel: '结束油量', unrealDates: '无效日期',
        outOfRange: '位置超出范围', timeBackwards: '时间倒退', trailingBytes: '末尾多余字节', trips: '行程数',
        stops: '停车次数', movingSeconds: '行驶时长（秒）', stoppedSeconds: '停车时长（秒）', fills: '加油次数',
        fuelFilled: '加油量', drains: '油量异常下降次数', fuelDrained: '下降油量',
      },
    },
  },
};

// The page's language: 'zh' or 'en'.
let language = 'en';

// The language a page opens in: the one the export fixed, or else the first
// of the browser's languages that the page has (any zh* is Chinese);
// English when none is.
function chooseLanguage(fixed) {
  if (fixed === 'zh' || fixed === 'en') return fixed;
  const wanted = (navigator.languages && navigator.languages.length) ? navigator.languages : [navigator.language];
  for (const l of wanted) {
    const tag = String(l || '').toLowerCase();
    if (tag === 'zh' || tag.startsWith('zh-')) return 'zh';
    if (tag === 'en' || tag.startsWith('en-')) return 'en';
  }
  return 'en';
}

// The text of key in the page's language, made from args where it is made.
function T(key, ...args) {
  const table = TEXTS[language] || TEXTS.en;
  const text = key in table ? table[key] : TEXTS.en[key];
  return typeof text === 'function' ? text(...args) : text;
}

// A column's heading in one of the tables; the key itself where it has none.
function heading(table, key) {
  const own = (TEXTS[language].columns[table] || {})[key];
  if (own !== undefined) return own;
  const en = (TEXTS.en.columns[table] || {})[key];
  return en !== undefined ? en : key;
}

// A table's known columns as [key, heading] pairs.
function columnsOf(table) {
  return COLUMN_KEYS[table].map((k) => [k, heading(table, k)]);
}

// The html element's lang attribute for a language.
function htmlLang(l) {
  return l === 'zh' ? 'zh-CN' : 'en';
}
