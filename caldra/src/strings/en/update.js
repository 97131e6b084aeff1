// The update area's texts in en.
export default {
  "_meta": {
    "locale": "en",
    "area": "update",
    "translation": "source"
  },
  "update.label": "Update",
  "update.available": "Caldra {version} is available (this is {current}). It installs only if its signature verifies with the key this app carries.",
  "update.install": "Install and restart",
  "update.later": "Not now",
  "update.installing": "Downloading the update and checking its signature…",
  "update.none_waiting": "No update is waiting."
};
