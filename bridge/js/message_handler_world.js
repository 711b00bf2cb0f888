// Runs in the bridge's own script world of the main frame, the only script that can post to the
// "ipc" message handler. Each text that this document's binding hands over goes on behind the
// address of the document itself and a line feed, which no serialised address holds: the shell
// judges the call by that document, never by a page that is still loading in the web view.
(function () {
  const handler = window.webkit.messageHandlers.ipc;
  const location = window.location;
  window.addEventListener('__quillora_ipc_message__', (event) => {
    handler.postMessage(`${location.href}\n${String(event.detail)}`);
  });
})();
