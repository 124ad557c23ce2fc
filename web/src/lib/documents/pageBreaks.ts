// Where a rendered document is cut into pages: at every forced break of its style sheet
// (page-break-after/before: always), and where a stretch is longer than a page, above the
// first element that would cross the page's end, so that lines and rows are never cut.

export interface PageSlice {
  top: number;
  height: number;
}

// Elements that are kept whole on a page when they fit on one.
const unbreakable = 'p, h1, h2, h3, h4, h5, h6, li, tr, img, svg, canvas, pre, blockquote, dt, dd';

function isForced(value: string): boolean {
  return value === 'page' || value === 'always' || value === 'left' || value === 'right';
}

interface Box {
  top: number;
  bottom: number;
}

/** Forced break positions (page-relative pixels, body top = 0) and the elements to keep whole. */
function readLayout(body: HTMLElement): { forced: number[]; boxes: Box[]; end: number } {
  const view = body.ownerDocument.defaultView;
  if (!view) throw new Error('Could not access iframe document');
  const origin = body.getBoundingClientRect().top;
  const forced: number[] = [];
  const boxes: Box[] = [];
  for (const element of body.querySelectorAll<HTMLElement>('*')) {
    const style = view.getComputedStyle(element);
    if (style.display === 'none') continue;
    const rect = element.getBoundingClientRect();
    const top = rect.top - origin;
    const bottom = rect.bottom - origin;
    if (isForced(style.breakBefore) || isForced(style.getPropertyValue('page-break-before'))) forced.push(top);
    if (isForced(style.breakAfter) || isForced(style.getPropertyValue('page-break-after'))) forced.push(bottom);
    if (element.matches(unbreakable) || style.breakInside === 'avoid' || style.getPropertyValue('page-break-inside') === 'avoid') {
      if (bottom > top) boxes.push({ top, bottom });
    }
  }
  const end = Math.max(body.scrollHeight, body.getBoundingClientRect().height);
  return { forced, boxes, end };
}

/** The cut inside [start, start + pageHeight]: above the first kept-whole element crossing the page end. */
function cutWithin(start: number, pageHeight: number, boxes: Box[]): number {
  const limit = start + pageHeight;
  let cut = limit;
  // Moving the cut up can make it cross another element: repeat until nothing crosses.
  for (let moved = true; moved; ) {
    moved = false;
    for (const box of boxes) {
      const crosses = box.top < cut && box.bottom > cut;
      // An element taller than a page cannot be kept whole; it is cut where the page ends.
      if (crosses && box.bottom - box.top <= pageHeight && box.top > start) {
        cut = box.top;
        moved = true;
      }
    }
  }
  return cut;
}

/**
 * The page slices of the body's content, top to bottom, each at most one page high.
 * `pageHeight` is in the same CSS pixels as the layout.
 */
export function computePageSlices(body: HTMLElement, pageHeight: number): PageSlice[] {
  const { forced, boxes, end } = readLayout(body);
  const stops = [...new Set(forced.map((y) => Math.round(y)))].filter((y) => y > 0 && y < end).sort((a, b) => a - b);
  stops.push(end);
  const slices: PageSlice[] = [];
  let start = 0;
  for (const stop of stops) {
    while (stop - start > pageHeight) {
      const cut = cutWithin(start, pageHeight, boxes);
      slices.push({ top: start, height: cut - start });
      start = cut;
    }
    // Less than a pixel left (rounding after the last page's break) makes no page.
    if (stop - start >= 1) slices.push({ top: start, height: stop - start });
    start = stop;
  }
  return slices.length > 0 ? slices : [{ top: 0, height: Math.min(pageHeight, Math.max(end, 1)) }];
}
