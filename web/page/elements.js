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

// A board's run's own address, for watching it.
export const runLink = (id) => `${location.origin}${location.pathname}?run=${encodeURIComponent(id)}`;

// "Copy link" for a run's address: note then says it was copied, or gives the link to copy
// by hand where the browser will not.
export function copyLinkButton(id, note, attributes) {
  const link = runLink(id);
  const copy = element("button", { type: "button", ...attributes }, "Copy link");
  copy.onclick = async () => {
    try {
      await navigator.clipboard.writeText(link);
      note.textContent = ` Link copied: ${link}`;
    } catch (error) {
      note.textContent = ` The link: ${link}`;
    }
  };
  return copy;
}
