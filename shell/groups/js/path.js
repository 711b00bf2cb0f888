// The path group's page side: this system's path separator and list delimiter.
Object.defineProperty(window.__VELTO_INTERNALS__.plugins, 'path', {
  value: { sep: __QUILLORA_PATH_SEPARATOR__, delimiter: __QUILLORA_PATH_DELIMITER__ },
});
