// The rendered document must stay inert when the renderer copies it into a frame of its own
// beside the page (a frame inside the sandboxed one would inherit its ban on scripts, and
// some engines then never tell the renderer that the copy has loaded). So before it is
// copied, everything that could run or navigate is taken out of the document.

const activeElements = 'script, iframe, frame, frameset, object, embed, applet, base, link, meta[http-equiv], form, portal';
const urlAttributes = ['href', 'src', 'xlink:href', 'action', 'formaction', 'data', 'srcdoc', 'background', 'poster'];
const scriptUrl = /^\s*(javascript|vbscript|data:text\/html)/i;

/** Removes scripts, frames, plug-ins, links, refreshes, event handlers and script addresses. */
export function makeDocumentInert(doc: Document): void {
  for (const element of doc.querySelectorAll(activeElements)) element.remove();
  for (const element of doc.querySelectorAll('*')) {
    for (const attribute of [...element.attributes]) {
      const name = attribute.name.toLowerCase();
      if (name.startsWith('on') || (urlAttributes.includes(name) && scriptUrl.test(attribute.value))) {
        element.removeAttribute(attribute.name);
      }
    }
  }
}
