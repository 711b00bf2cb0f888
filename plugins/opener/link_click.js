// Link clicks that would open a new window (a "_blank" target, or Control or Shift held) on an
// address of the web or of mail or telephone go to the user's applications instead of the web
// view. Everything else is left to the web view.
window.addEventListener('click', (event) => {
  if (event.defaultPrevented) return;
  if (event.button !== 0) return;
  if (event.metaKey || event.altKey) return;
  const anchor = event.composedPath().find((entry) => entry instanceof Node && entry.nodeName.toUpperCase() === 'A');
  if (!anchor || !anchor.href) return;
  // An empty "target" attribute counts as given: the base element is then not consulted.
  let target = anchor.getAttribute('target');
  if (target === null) target = anchor.ownerDocument.querySelector('base[target]')?.getAttribute('target');
  if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
  const url = new URL(anchor.href);
  if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
  event.preventDefault();
  // The answer, opened or refused, changes nothing on the page.
  window.__VELTO_INTERNALS__.invoke('plugin:opener|open_url', { url }).catch(() => {});
});
