// Injected into the top frame of the window before any page script: the one
// object through which the page calls native commands and hears native events.
(() => {
  if (window.__SARVELIN_IPC__) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.sarvelin;
  if (!channel) return;

  const handlers = new Map(); // event name -> Map(id -> handler)
  let nextHandlerId = 1;

  const invoke = (cmd, args) =>
    channel.postMessage(JSON.stringify({ cmd: String(cmd), args: args ?? {} })).then((text) => {
      const answer = JSON.parse(text);
      if (answer.ok) return answer.value;
      throw answer.error;
    });

  const listen = async (event, handler) => {
    const id = nextHandlerId++;
    if (!handlers.has(event)) handlers.set(event, new Map());
    handlers.get(event).set(id, handler);
    await invoke('plugin:event|listen', { event, handler: id });
    return () => {
      const forEvent = handlers.get(event);
      if (forEvent) forEvent.delete(id);
      return invoke('plugin:event|unlisten', { event, eventId: id }).catch(() => {});
    };
  };

  // Called by the shell to deliver an event.
  const emit = (event, payload) => {
    const forEvent = handlers.get(event);
    if (!forEvent) return;
    for (const [id, handler] of forEvent) {
      try {
        handler({ event, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };

  Object.defineProperty(window, '__SARVELIN_IPC__', {
    value: Object.freeze({ invoke, listen, __emit: emit }),
    writable: false,
    configurable: false,
  });
})();
