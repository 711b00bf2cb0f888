// The bridge pattern: calls go straight to the transport.
(function () {
  function deepFreeze(object) {
    for (const value of Object.values(object)) {
      if (value !== null && typeof value === 'object') deepFreeze(value);
    }
    return Object.freeze(object);
  }
  Object.defineProperty(window.__VELTO_INTERNALS__, '__VELTO_PATTERN__', {
    value: deepFreeze({ pattern: 'brownfield' }),
  });
})();
