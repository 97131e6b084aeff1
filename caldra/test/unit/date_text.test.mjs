import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dateWriter } from '../../src/date_text.js';

// Every date the writer writes is checked against the formatter writing it whole, in clock zones
// with summer time, offsets of a quarter hour, a half-hour shift and a pre-standard local mean
// time, in locales with other orders, day periods before the hour and digits other than 0–9.
const ZONES = ['UTC', 'America/New_York', 'Asia/Kathmandu', 'Australia/Lord_Howe', 'Europe/Amsterdam'];
const LOCALES = ['en', 'en-GB', 'de', 'zh-CN', 'zh-TW', 'ko', 'ar-EG'];
const OPTIONS = [
  { year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric', minute: 'numeric', second: 'numeric' },
  { hour: 'numeric', minute: 'numeric', second: 'numeric', dayPeriod: 'long' },
  { hour: '2-digit', minute: 'numeric', second: 'numeric', hourCycle: 'h23' },
];

// Runs of dates a few seconds apart across the hours around each clock change, the instants on
// the hour, noon and midnight, fractional, negative and far-off times.
function datesAround(zone) {
  const starts = {
    UTC: [Date.UTC(2025, 11, 17, 10, 58)],
    'America/New_York': [Date.UTC(2025, 2, 9, 6, 40), Date.UTC(2025, 10, 2, 5, 40)],
    'Asia/Kathmandu': [Date.UTC(2025, 5, 1, 5, 50)],
    'Australia/Lord_Howe': [Date.UTC(2025, 3, 5, 14, 40), Date.UTC(2025, 9, 4, 15, 20)],
    'Europe/Amsterdam': [Date.UTC(1900, 0, 1, 11, 30)],
  }[zone];
  const dates = [];
  for (const start of starts) for (let t = start; t < start + 3 * 3600000; t += 29003) dates.push(t);
  const noon = new Date(2025, 5, 1, 12, 0, 0).getTime();
  const midnight = new Date(2025, 5, 2, 0, 0, 0).getTime();
  for (const at of [noon, midnight]) dates.push(at - 1000, at, at + 1000, at + 60000);
  dates.push(noon + 1500.75, -1.5, -3599999.5, 0, -86400000 * 365 * 200 + 12345, 8.64e15 - 1000);
  return dates;
}

// A fixed shuffle, so a list out of time order is checked too.
function shuffled(xs) {
  const out = [...xs];
  let seed = 12345;
  for (let i = out.length - 1; i > 0; --i) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const j = seed % (i + 1);
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

test('dateWriter writes every date as its formatter does, in order and out of it', () => {
  const before = process.env.TZ;
  try {
    for (const zone of ZONES) {
      process.env.TZ = zone;
      const dates = datesAround(zone);
      for (const locale of LOCALES) {
        for (const options of OPTIONS) {
          const format = new Intl.DateTimeFormat(locale, options);
          for (const order of [dates, shuffled(dates)]) {
            const write = dateWriter(format);
            for (const ms of order) {
              assert.equal(write(ms), format.format(new Date(ms)), `${zone} ${locale} ${JSON.stringify(options)} ${ms}`);
            }
          }
        }
      }
    }
  } finally {
    if (before === undefined) delete process.env.TZ; else process.env.TZ = before;
  }
});

test('dateWriter refuses a time no date holds as its formatter does', () => {
  const format = new Intl.DateTimeFormat('en', OPTIONS[0]);
  const write = dateWriter(format);
  write(1766000000000);
  write(1766000001000);
  for (const ms of [NaN, 8.64e15 + 1, Infinity]) assert.throws(() => write(ms), RangeError);
});
