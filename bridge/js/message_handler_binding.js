// Gives the page "window.ipc.postMessage", which hands a text to the shell's "ipc" message handler.
Object.defineProperty(window, 'ipc', {
  value: Object.freeze({
    postMessage: (message) => window.webkit.messageHandlers.ipc.postMessage(message),
  }),
});
