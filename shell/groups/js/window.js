// Drag regions: a primary press inside an element marked "data-velto-drag-region" moves the
// window; a double press toggles its maximisation. The attribute with no value, "" or "true"
// marks the element itself (presses on it, not on its children), "deep" its whole subtree, and
// "false" stops dragging there and above. Clickable elements keep their presses unless they carry
// the attribute themselves.
const attribute = 'data-velto-drag-region';
const clickableTags = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']);
const clickableRoles = new Set(['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option']);

function isClickable(element) {
  if (clickableTags.has(element.tagName)) return true;
  const editable = element.getAttribute('contenteditable');
  if (editable !== null && editable !== 'false') return true;
  const tabindex = element.getAttribute('tabindex');
  if (tabindex !== null && tabindex !== '-1') return true;
  return clickableRoles.has(element.getAttribute('role'));
}

// Walks the press's composed path from its target upward.
function startsDrag(event) {
  const path = event.composedPath();
  for (let index = 0; index < path.length; index++) {
    const element = path[index];
    if (!(element instanceof HTMLElement)) continue;
    const value = element.getAttribute(attribute);
    if (value === null) {
      if (isClickable(element)) return false;
      continue;
    }
    if (value === 'false') return false;
    if (value === 'deep') return true;
    if (value === '' || value === 'true') return index === 0;
  }
  return false;
}

document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2) || !startsDrag(event)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  window.__VELTO_INTERNALS__.invoke(
    event.detail === 1 ? 'plugin:window|start_dragging' : 'plugin:window|internal_toggle_maximize');
});
