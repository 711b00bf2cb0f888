// The transport: sends a call as a POST on the "ipc" scheme, and after the first failure of the
// scheme through the "ipc" message handler for the rest of the page's life.
(function () {
  const invokeKey = __QUILLORA_INVOKE_KEY__;
  const osName = __QUILLORA_OS_NAME__;
  // The command by which the page fetches large channel messages.
  const fetchChannelDataCommand = __QUILLORA_FETCH_COMMAND__;
  void fetchChannelDataCommand;
  const internals = window.__VELTO_INTERNALS__;
  let customProtocolIpcFailed = false;

  // One encoding for both roads: byte payloads go as they are, anything else as JSON text.
  function processIpcMessage(payload) {
    // An empty plain object, the payload of a call without arguments, needs no replacer.
    if (payload !== null && typeof payload === 'object' && Object.getPrototypeOf(payload) === Object.prototype &&
        !('toJSON' in payload) && !('__VELTO_TO_IPC_KEY__' in payload) && Object.keys(payload).length === 0) {
      return { contentType: 'application/json', data: '{}' };
    }
    if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || Array.isArray(payload)) {
      return { contentType: 'application/octet-stream', data: payload };
    }
    const data = JSON.stringify(payload, (_key, value) => {
      if (value instanceof Map) return Object.fromEntries(value.entries());
      if (value instanceof Uint8Array) return Array.from(value);
      if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
      if (value !== null && typeof value === 'object' && '__VELTO_TO_IPC_KEY__' in value) {
        return value.__VELTO_TO_IPC_KEY__();
      }
      return value;
    });
    return { contentType: 'application/json', data };
  }

  function readResponse(response, callback, error) {
    const id = response.headers.get('Velto-Response') === 'ok' ? callback : error;
    switch ((response.headers.get('content-type') || '').split(',')[0]) {
      case 'application/json':
        return response.json().then((body) => [id, body]);
      case 'text/plain':
        return response.text().then((body) => [id, body]);
      default:
        return response.arrayBuffer().then((body) => [id, body]);
    }
  }

  function postMessage(message) {
    const { cmd, callback, error, payload, options } = message;
    if (!customProtocolIpcFailed && osName !== 'android') {
      const { contentType, data } = processIpcMessage(payload);
      let headers;
      if (options && options.headers) {
        headers = new Headers(options.headers);
        headers.set('Content-Type', contentType);
        headers.set('Velto-Callback', callback);
        headers.set('Velto-Error', error);
        headers.set('Velto-Invoke-Key', invokeKey);
      } else {
        headers = {
          'Content-Type': contentType,
          'Velto-Callback': callback,
          'Velto-Error': error,
          'Velto-Invoke-Key': invokeKey,
        };
      }
      fetch(internals.convertFileSrc(cmd, 'ipc'), { method: 'POST', body: data, headers })
        .then((response) => readResponse(response, callback, error))
        .then(
          ([id, body]) => internals.runCallback(id, body),
          (failure) => {
            console.warn('IPC custom protocol failed, Velto will now use the postMessage interface instead', failure);
            customProtocolIpcFailed = true;
            postMessage(message);
          });
      return;
    }
    const { data } = processIpcMessage({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
      payload,
      __VELTO_INVOKE_KEY__: invokeKey,
    });
    window.ipc.postMessage(data);
  }

  Object.defineProperty(internals, 'postMessage', { value: postMessage });
})();
