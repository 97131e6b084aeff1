// The page script's start line: mounts the page into #caldra when the page has one, and
// publishes it once every panel is built.
import { mountPage } from './page.js';

const root = globalThis.document?.getElementById('caldra');
// Until then window.caldra is undefined, not the #caldra element that the window would name.
if (root) {
  window.caldra = undefined;
  mountPage(root).then((page) => { window.caldra = page; });
}
