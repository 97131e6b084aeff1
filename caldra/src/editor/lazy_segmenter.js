// A word segmenter that builds the platform's Intl.Segmenter on its first use. The editor's
// library makes one when its module loads, for moving by words in CJK text; the first one a
// process builds loads the break dictionaries (tens of milliseconds), which would otherwise fall
// in the page's first task. The bundle puts this class in the place of Intl.Segmenter.
//
// LazySegmenter(locales, options) -> { segment(text), resolvedOptions() }, as Intl.Segmenter.
// Read by its quoted name, which the bundle's replacement of Intl.Segmenter leaves alone.
const Platform = typeof Intl !== 'undefined' ? Intl['Segmenter'] : undefined;

export class LazySegmenter {
  #args;
  #made = null;

  constructor(...args) {
    this.#args = args;
  }

  #real() {
    this.#made ??= new Platform(...this.#args);
    return this.#made;
  }

  segment(text) {
    return this.#real().segment(text);
  }

  resolvedOptions() {
    return this.#real().resolvedOptions();
  }

  static supportedLocalesOf(...args) {
    return Platform.supportedLocalesOf(...args);
  }
}

// Without the platform's class there is nothing to stand in for: the library then goes without.
export const lazySegmenter = Platform ? LazySegmenter : undefined;
