// The labels of the page's window and web view.
Object.defineProperty(window.__VELTO_INTERNALS__, 'metadata', {
  value: {
    currentWindow: { label: __QUILLORA_WINDOW_LABEL__ },
    currentWebview: { label: __QUILLORA_WEBVIEW_LABEL__ },
  },
});
