// The delivery function: the shell calls it with an event and the ids of the page's listeners
// that the event reaches; each listener's handler gets {event, payload, id}.
Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
  value: function (eventData, ids) {
    const registry = window.__internal_unstable_listeners_object_id__;
    const listeners = (registry && registry[eventData.event]) || [];
    for (const id of ids) {
      const listener = listeners[id];
      if (listener) {
        eventData.id = id;
        window.__VELTO_INTERNALS__.runCallback(listener.handlerId, eventData);
      }
    }
  },
});
