// Placeholder page script: asks the desktop program for this computer's signing key and shows
// its did, or why it could not.
'use strict';

document.addEventListener('DOMContentLoaded', () => {
  const shown = document.getElementById('did');
  const shell = window.caldraShell;
  if (!shell || !shell.core || typeof shell.core.invoke !== 'function') {
    shown.textContent = 'this page is not inside the desktop program: open it with vop-quantum-desktop';
    shown.classList.add('failed');
    return;
  }
  shell.core.invoke('signer', '{}').then((text) => {
    const answer = JSON.parse(text);
    if (answer && answer.error) throw new Error(answer.error);
    shown.textContent = answer.did;
  }).catch((failure) => {
    shown.textContent = failure && failure.message ? failure.message : String(failure);
    shown.classList.add('failed');
  });
});
