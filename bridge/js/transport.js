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

  // Whether JSON.stringify alone writes `value` as it is written with the replacer below: true
  // for a tree of plain objects, arrays and primitives, which the replacer leaves as they are.
  // Anything else (a Map, a typed array, an instance of a class, a value with toJSON or with the
  // conversion member, a tree deeper than a page's arguments are) goes through the replacer. A
  // replacer called for every value costs several times the writing itself, so this walk makes no
  // call for a primitive either. It reads an object's members with for-in, the quickest way; that
  // also visits inherited enumerable members, more than JSON.stringify writes, never too few.
  function isPlainJson(value, depth) {
    if (value === null || typeof value !== 'object') return true;
    if (depth > 64 || 'toJSON' in value || '__VELTO_TO_IPC_KEY__' in value) return false;
    const prototype = Object.getPrototypeOf(value);
    if (Array.isArray(value)) {
      if (prototype !== Array.prototype) return false;
      for (let i = 0; i < value.length; ++i) {
        const item = value[i];
        if (item !== null && typeof item === 'object' && !isPlainJson(item, depth + 1)) return false;
      }
      return true;
    }
    if (prototype !== Object.prototype && prototype !== null) return false;
    for (const key in value) {
      const member = value[key];
      if (member !== null && typeof member === 'object' && !isPlainJson(member, depth + 1)) return false;
    }
    return true;
  }

  // One encoding for both roads: byte payloads go as they are, anything else as JSON text.
  function processIpcMessage(payload) {
    if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || Array.isArray(payload)) {
      return { contentType: 'application/octet-stream', data: payload };
    }
    if (isPlainJson(payload, 0)) return { contentType: 'application/json', data: JSON.stringify(payload) };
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

  // Addresses of the commands called so far; a page calls few distinct commands, and the table
  // stops growing at a bound in case one calls many.
  const ipcAddresses = new Map();
  function ipcAddress(cmd) {
    let address = ipcAddresses.get(cmd);
    if (address === undefined) {
      address = internals.convertFileSrc(cmd, 'ipc');
      if (ipcAddresses.size < 256) ipcAddresses.set(cmd, address);
    }
    return address;
  }

  // One call over the scheme. A failure to reach the shell or to read its answer switches the page
  // to the message handler for good and sends the call again there; what the callback does with
  // the answer is not such a failure.
  async function sendOverScheme(message, address, init) {
    let id;
    let body;
    try {
      const response = await fetch(address, init);
      id = response.headers.get('Velto-Response') === 'ok' ? message.callback : message.error;
      switch ((response.headers.get('content-type') || '').split(',')[0]) {
        case 'application/json':
          body = await response.json();
          break;
        case 'text/plain':
          body = await response.text();
          break;
        default:
          body = await response.arrayBuffer();
      }
    } catch (failure) {
      console.warn('IPC custom protocol failed, Velto will now use the postMessage interface instead', failure);
      customProtocolIpcFailed = true;
      postMessage(message);
      return;
    }
    internals.runCallback(id, body);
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
      sendOverScheme(message, ipcAddress(cmd), { method: 'POST', body: data, headers });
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
