// The page script's start line: mounts the page into #caldra when the page has one.
import { mountPage } from './page.js';

const root = globalThis.document?.getElementById('caldra');
if (root) window.caldra = mountPage(root);
