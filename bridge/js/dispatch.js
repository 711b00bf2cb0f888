// "ipc": hands a call to the transport.
Object.defineProperty(window.__VELTO_INTERNALS__, 'ipc', {
  value: function ipc(message) {
    window.__VELTO_INTERNALS__.postMessage(message);
  },
});
