// Gives the page "window.ipc.postMessage", which hands a text to the shell's "ipc" message handler.
// The handler lives in the bridge's own script world, where no page script and no frame can reach
// it; the text crosses over as an event on this document's window, which only this document and
// the documents allowed to script it can dispatch.
(function () {
  const dispatch = EventTarget.prototype.dispatchEvent.bind(window);
  const BridgeEvent = CustomEvent;
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: (message) => {
        dispatch(new BridgeEvent('__quillora_ipc_message__', { __proto__: null, detail: String(message) }));
      },
    }),
  });
})();
