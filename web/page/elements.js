// The page's own elements, made from text only: what the server or a player wrote is never
// markup.

// A new element: its properties, then its children (elements or texts).
export function element(tag, attributes, ...children) {
  const made = Object.assign(document.createElement(tag), attributes || {});
  made.append(...children);
  return made;
}

// A button of area clicked or tapped gives the focus back to the game, so that the next key
// is the game's; one reached by Tab keeps it.
export function focusBackToGame(area) {
  area.addEventListener("click", (event) => {
    const button = event.target.closest("button");
    if (button && event.detail > 0) button.blur();
  });
}
