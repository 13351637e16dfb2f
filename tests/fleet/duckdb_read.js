#!/usr/bin/env node
// Reads a fleet's --daily and --trips CSV with DuckDB as a fleet would load
// them (read_csv with its own detection of the columns' types) and prints,
// as JSON, the types it found and its sums per vehicle.
//
//   node tests/fleet/duckdb_read.js DAILY.csv TRIPS.csv
'use strict';

const { DuckDBInstance } = require('@duckdb/node-api');

async function main() {
  const [daily, trips] = process.argv.slice(2);
  if (!daily || !trips) {
    process.stderr.write('usage: duckdb_read.js DAILY.csv TRIPS.csv\n');
    process.exit(2);
  }
  const instance = await DuckDBInstance.create(':memory:');
  const db = await instance.connect();
  const quoted = (path) => "'" + path.replace(/'/g, "''") + "'";
  await db.run(`CREATE TABLE daily AS SELECT * FROM read_csv(${quoted(daily)}, header = true)`);
  await db.run(`CREATE TABLE trips AS SELECT * FROM read_csv(${quoted(trips)}, header = true)`);

  const typesOf = async (table) => {
    const reader = await db.runAndReadAll(`SELECT column_name, data_type FROM information_schema.columns
                                           WHERE table_name = '${table}' ORDER BY ordinal_position`);
    return Object.fromEntries(reader.getRows().map(([name, type]) => [name, type]));
  };
  const rows = async (sql) => (await db.runAndReadAll(sql)).getRows();

  const perDevice = {};
  for (const [device, days, driveKm, fuelUsedCents, tripCount] of await rows(`
      SELECT CAST(devIDNO AS VARCHAR), count(*), sum(driveKm), CAST(round(sum(coalesce(fuelUsed, 0)) * 100) AS BIGINT),
             CAST(sum(trips) AS BIGINT)
      FROM daily GROUP BY devIDNO`)) {
    perDevice[device] = { days: Number(days), driveKm, fuelUsedCents: Number(fuelUsedCents), trips: Number(tripCount) };
  }
  for (const [device, tripKm, tripFuelCents] of await rows(`
      SELECT CAST(devIDNO AS VARCHAR), sum(gpsKm), CAST(round(sum(coalesce(fuelUsed, 0)) * 100) AS BIGINT)
      FROM trips WHERE kind = 'trip' GROUP BY devIDNO`)) {
    Object.assign(perDevice[device] || (perDevice[device] = {}), { tripKm, tripFuelCents: Number(tripFuelCents) });
  }
  process.stdout.write(JSON.stringify({
    dailyTypes: await typesOf('daily'),
    tripsTypes: await typesOf('trips'),
    perDevice,
  }) + '\n');
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack || error) + '\n');
  process.exit(1);
});
