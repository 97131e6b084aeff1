// The desktop bridge test: the window's user script publishes caldraShell.core.invoke before
// the page's script runs; its presence means the page is in the desktop program.
export function hasDesktopBridge(win = globalThis.window) {
  return Boolean(win) && typeof win.caldraShell?.core?.invoke === 'function';
}

export function desktopInvoke(win = globalThis.window) {
  return (name, args) => win.caldraShell.core.invoke(name, args);
}
