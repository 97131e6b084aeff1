// Dates written for long lists, each exactly as its Intl.DateTimeFormat writes it, at a fraction
// of the cost: formatting is most of a list row's price, and a list's dates crowd into few hours.
// The first date of a local hour is formatted whole; the second takes the formatter's parts once,
// and every later date of that hour puts its own minute and second into those parts. Day periods
// change only on the hour; a date on the hour itself (where "noon" and "midnight" may show) and a
// formatter with digits other than 0–9 are formatted whole.
//
// dateWriter(format: Intl.DateTimeFormat) -> (ms) -> text   (one writer a list: it keeps its hours)
const ONCE = Symbol('one date seen');
const HOUR_MS = 3600000;
// A formatter's resolved options, read once: reading them costs as much as a few dates.
const resolvedOf = new WeakMap();

export function dateWriter(format) {
  let resolved = resolvedOf.get(format);
  if (resolved === undefined) resolvedOf.set(format, (resolved = format.resolvedOptions()));
  const latin = resolved.numberingSystem === 'latn';
  const twoDigits = (field) => (resolved[field] === '2-digit'
    ? (n) => (n < 10 ? `0${n}` : String(n))
    : (n) => String(n));
  const minuteText = twoDigits('minute');
  const secondText = twoDigits('second');
  // Local hour -> ONCE after its first date, then the hour's parts around its minute and second
  // (null when the parts do not show them as expected).
  const hours = new Map();
  // The hour last written from its parts, when the clock keeps one offset through all of it: its
  // dates need no Date to find their minute and second.
  let last = null;

  const fill = (hour, minute, second) => (hour.minuteFirst
    ? hour.head + minuteText(minute) + hour.middle + secondText(second) + hour.tail
    : hour.head + secondText(second) + hour.middle + minuteText(minute) + hour.tail);

  // The text of `date` around its minute and second, or null. The pieces are cut from the
  // whole text at the parts' lengths: `format` may write a character its parts do not (a plain
  // space where the parts have a narrow one), and the list must read as `format` writes.
  const partsOf = (date) => {
    const whole = format.format(date);
    const parts = format.formatToParts(date);
    const ends = [];
    let length = 0;
    for (const part of parts) ends.push((length += part.value.length));
    if (length !== whole.length) return null;
    const at = (type) => {
      const found = parts.flatMap((part, i) => (part.type === type ? [i] : []));
      return found.length === 1 ? found[0] : -1;
    };
    const m = at('minute');
    const s = at('second');
    if (m < 0 || s < 0) return null;
    const cut = (i) => whole.slice(ends[i] - parts[i].value.length, ends[i]);
    if (cut(m) !== minuteText(date.getMinutes()) || cut(s) !== secondText(date.getSeconds())) return null;
    const [first, end] = m < s ? [m, s] : [s, m];
    const head = whole.slice(0, ends[first] - parts[first].value.length);
    const middle = whole.slice(ends[first], ends[end] - parts[end].value.length);
    const tail = whole.slice(ends[end]);
    // The instant the local hour began, kept only when the offset holds through the hour.
    const time = date.getTime();
    const start = time - date.getMinutes() * 60000 - date.getSeconds() * 1000 - date.getMilliseconds();
    const offset = date.getTimezoneOffset();
    const steady = new Date(start).getTimezoneOffset() === offset && new Date(start + HOUR_MS - 1).getTimezoneOffset() === offset;
    return {
      minuteFirst: m < s, head, middle, tail,
      start: steady ? start : NaN,
    };
  };

  return (ms) => {
    if (last !== null && Number.isInteger(ms) && ms >= last.start && ms < last.start + HOUR_MS) {
      const into = ms - last.start;
      const minute = Math.floor(into / 60000);
      const second = Math.floor(into / 1000) % 60;
      if (minute !== 0 || second !== 0) return fill(last, minute, second);
    }
    const date = new Date(ms);
    const time = date.getTime();
    if (!latin || Number.isNaN(time)) return format.format(date);
    const minute = date.getMinutes();
    const second = date.getSeconds();
    if (minute === 0 && second === 0) return format.format(date);
    const key = Math.floor((time - date.getTimezoneOffset() * 60000) / HOUR_MS);
    let hour = hours.get(key);
    if (hour === undefined) {
      hours.set(key, ONCE);
      return format.format(date);
    }
    if (hour === ONCE) {
      hour = partsOf(date);
      hours.set(key, hour);
    }
    if (hour === null) return format.format(date);
    if (!Number.isNaN(hour.start)) last = hour;
    return fill(hour, minute, second);
  };
}
