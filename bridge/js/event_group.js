// The event group's page side: removes a listener's handler from the callback table.
Object.defineProperty(window, '__VELTO_EVENT_PLUGIN_INTERNALS__', {
  value: {
    unregisterListener(event, eventId) {
      const registry = window.__internal_unstable_listeners_object_id__ || {};
      const listeners = registry[event];
      const listener = listeners && listeners[eventId];
      if (listener) window.__VELTO_INTERNALS__.unregisterCallback(listener.handlerId);
    },
  },
});
