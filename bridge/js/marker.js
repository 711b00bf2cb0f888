// Marks the page as running inside the shell and creates the bridge object.
Object.defineProperty(window, 'isVelto', { value: true });
if (window.__VELTO_INTERNALS__ === undefined) {
  Object.defineProperty(window, '__VELTO_INTERNALS__', { value: { plugins: {} } });
}
