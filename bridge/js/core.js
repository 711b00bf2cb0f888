// Callbacks and "invoke": every call registers a success and an error callback that settle its
// promise, and waits for "ipc" when the transport is not there yet.
(function () {
  const internals = window.__VELTO_INTERNALS__;
  const callbacks = new Map();
  const queue = [];
  let waiting = false;
  // Ids come from the cryptographic random source, drawn a batch at a time.
  const randomIds = new Uint32Array(64);
  let nextRandomId = randomIds.length;

  function convertFileSrc(path, scheme = 'asset') {
    return `${scheme}://localhost/${encodeURIComponent(path)}`;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function randomId() {
    if (nextRandomId === randomIds.length) {
      window.crypto.getRandomValues(randomIds);
      nextRandomId = 0;
    }
    return randomIds[nextRandomId++];
  }

  function transformCallback(callback, once = false) {
    const id = randomId();
    callbacks.set(id, (data) => {
      if (once) unregisterCallback(id);
      return callback && callback(data);
    });
    return id;
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn(`[Velto] Couldn't find callback id ${id}. This can happen when the page is reloaded while an asynchronous native operation is still running.`);
    }
  }

  function waitForIpc() {
    if (Object.prototype.hasOwnProperty.call(internals, 'ipc')) {
      waiting = false;
      for (const call of queue.splice(0)) call();
    } else {
      setTimeout(waitForIpc, 50);
    }
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      // One-shot callbacks, each removing both when it runs.
      const callback = randomId();
      const error = randomId();
      callbacks.set(callback, (response) => {
        callbacks.delete(callback);
        resolve(response);
        callbacks.delete(error);
      });
      callbacks.set(error, (failure) => {
        callbacks.delete(error);
        reject(failure);
        callbacks.delete(callback);
      });
      const message = { cmd, callback, error, payload, options };
      if (Object.prototype.hasOwnProperty.call(internals, 'ipc')) {
        internals.ipc(message);
      } else {
        queue.push(() => internals.ipc(message));
        if (!waiting) {
          waiting = true;
          waitForIpc();
        }
      }
    });
  }

  for (const [name, value] of Object.entries({ convertFileSrc, transformCallback, unregisterCallback, runCallback, callbacks, invoke })) {
    Object.defineProperty(internals, name, { value });
  }
})();
