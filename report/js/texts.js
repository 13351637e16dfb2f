// The page's texts: the tables' columns (the data's key and its heading) and
// the labels of the files' summary.

const TRIP_COLUMNS = [
  ['devIDNO', 'Device'], ['start', 'Start'], ['end', 'End'], ['seconds', 'Seconds'],
  ['startLat', 'Start lat'], ['startLng', 'Start lng'], ['endLat', 'End lat'], ['endLng', 'End lng'],
  ['gpsKm', 'GPS km'], ['mileageKm', 'Mileage km'], ['maxSpeed', 'Max speed'], ['avgSpeed', 'Avg speed'],
  ['startFuel', 'Start fuel'], ['endFuel', 'End fuel'], ['fuelUsed', 'Fuel used'], ['path', 'File'],
];
const STOP_LABELS = { start: 'Arrival', end: 'Departure', startLat: 'Lat', startLng: 'Lng' };
const FUEL_COLUMNS = [
  ['devIDNO', 'Device'], ['kind', 'Event'], ['start', 'Start'], ['end', 'End'],
  ['lat', 'Lat'], ['lng', 'Lng'], ['before', 'Before'], ['after', 'After'], ['change', 'Change'], ['path', 'File'],
];

const VISIT_COLUMNS = [
  ['devIDNO', 'Device'], ['place', 'Place'], ['arrive', 'Arrive'], ['leave', 'Leave'], ['seconds', 'Seconds'],
  ['stoppedSeconds', 'Stopped seconds'], ['path', 'File'],
];
const SPEEDING_COLUMNS = [
  ['devIDNO', 'Device'], ['start', 'Start'], ['end', 'End'], ['seconds', 'Seconds'], ['limit', 'Limit'],
  ['maxSpeed', 'Max speed'], ['avgSpeed', 'Avg speed'], ['gpsKm', 'GPS km'], ['maxLat', 'Max lat'],
  ['maxLng', 'Max lng'], ['path', 'File'],
];
// The vehicles' table's columns of speeding, when the page has a limit.
const VEHICLE_SPEEDING_COLUMNS = [['speeding', 'Speeding'], ['speedingSeconds', 'Speeding s']];

const VEHICLE_COLUMNS = [
  ['color', ''], ['devIDNO', 'Vehicle'], ['days', 'Days'], ['driveKm', 'Driven km'],
  ['movingHours', 'Moving h'], ['stoppedHours', 'Stopped h'], ['fuelUsed', 'Fuel used'],
  ['fills', 'Fills'], ['fuelFilled', 'Filled'], ['drains', 'Drains'], ['fuelDrained', 'Drained'],
  ['maxSpeed', 'Max speed'],
];
const FLEET_FUEL_COLUMNS = [
  ['devIDNO', 'Vehicle'], ['start', 'Start'], ['place', 'Place'], ['before', 'Before'], ['after', 'After'],
  ['change', 'Change'],
];

const DAY_COLUMNS = [
  ['date', 'Date'], ['firstDatetime', 'First time'], ['lastDatetime', 'Last time'], ['driveKm', 'Driven km'],
  ['mileageKm', 'Mileage km'], ['maxSpeed', 'Max speed'], ['moving', 'Moving'], ['stopped', 'Stopped'],
  ['trips', 'Trips'], ['fuelUsed', 'Fuel used'], ['fills', 'Fills'], ['fuelFilled', 'Filled'],
  ['drains', 'Drains'], ['fuelDrained', 'Drained'], ['records', 'Records'],
];

const SUMMARY_LABELS = {
  path: 'File', devIDNO: 'Device', records: 'Records', firstDatetime: 'First time', lastDatetime: 'Last time',
  gpsKm: 'GPS km', driveKm: 'Driven km', firstMileage: 'First mileage', lastMileage: 'Last mileage', maxSpeed: 'Max speed',
  firstFuel: 'First fuel', lastFuel: 'Last fuel', unrealDates: 'Unreal dates', outOfRange: 'Out of range',
  timeBackwards: 'Time backwards', trailingBytes: 'Trailing bytes',
};
