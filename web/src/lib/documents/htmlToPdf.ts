// In-page rendering of a filled template into an A4 PDF (browser path): the HTML goes into a
// hidden frame that runs no scripts, is drawn to a canvas (html2canvas-pro) and the canvas is
// cut into pages at the document's own page breaks and laid into a PDF (jsPDF), with the
// words written invisibly over each page image so that the PDF can be searched and read back.
// The pages are black text and lines on white: their shades of grey are brought to four and the
// page is stored losslessly (PNG, strongly compressed), which keeps the text sharp at a fifth of
// the size of a photographic (JPEG) page; coloured pixels (stamp, logo) keep their colour.
import { computePageSlices, type PageSlice } from './pageBreaks';
import { templateFileName } from './templates';
import { collectWords, writeTextLayer } from './textLayer';
import { makeDocumentInert } from './inertDocument';

export type PageOrientation = 'portrait' | 'landscape';

export interface HtmlToPdfOptions {
  templatePath?: string;
  outputFilename?: string;
  /** Default: landscape for the logbook, portrait for every other template. */
  orientation?: PageOrientation;
  /** When given, receives how long each step took, in milliseconds (for the benchmark). */
  timings?: Partial<HtmlToPdfTimings>;
}

export interface HtmlToPdfTimings {
  /** Writing the frame and the fixed settle time. */
  frame: number;
  /** Page breaks and the words' positions. */
  layout: number;
  /** Drawing the document to a canvas (html2canvas-pro). */
  canvas: number;
  /** Cutting the canvas into pages and laying them into the PDF (jsPDF). */
  pages: number;
  textLayer: number;
  output: number;
}

const landscapeTemplate = 'caiet-cursant.html';
// A4 at 96 CSS pixels per inch.
const pageMm = { width: 210, height: 297 };
const pagePx = { width: 794, height: 1123 };
const canvasScale = 2;
// Grey shades kept on a page (0, 85, 170 and 255 for each channel).
const greyLevels = 4;
// A pixel whose channels differ by more than this is coloured and kept as it is.
const greyTolerance = 24;
const settleMs = 300;

/** The orientation a template is printed in. */
export function orientationFor(templatePath: string | undefined): PageOrientation {
  return templatePath && templateFileName(templatePath) === landscapeTemplate ? 'landscape' : 'portrait';
}

function pageSize(orientation: PageOrientation) {
  const landscape = orientation === 'landscape';
  return {
    mm: landscape ? { width: pageMm.height, height: pageMm.width } : pageMm,
    px: landscape ? { width: pagePx.height, height: pagePx.width } : pagePx
  };
}

/**
 * A hidden frame the size of a page at the top left of the window. It is sandboxed without
 * scripts: a value that slipped past escaping still cannot run. Same origin, so that the page
 * can lay out and draw its document.
 */
function createFrame(width: number, height: number): HTMLIFrameElement {
  const frame = document.createElement('iframe');
  frame.setAttribute('sandbox', 'allow-same-origin');
  frame.setAttribute('aria-hidden', 'true');
  frame.tabIndex = -1;
  Object.assign(frame.style, {
    position: 'fixed',
    top: '0',
    left: '0',
    width: `${width}px`,
    height: `${height}px`,
    border: '0',
    opacity: '0.01',
    pointerEvents: 'none',
    zIndex: '-9999'
  });
  document.body.appendChild(frame);
  return frame;
}

const wait = (ms: number): Promise<void> => new Promise((resolve) => setTimeout(resolve, ms));

function drawSlice(source: HTMLCanvasElement, slice: PageSlice, pageWidthPx: number, pageHeightPx: number): HTMLCanvasElement {
  const scale = source.width / pageWidthPx;
  const page = document.createElement('canvas');
  page.width = source.width;
  page.height = Math.round(pageHeightPx * scale);
  const context = page.getContext('2d');
  if (!context) throw new Error('Could not draw the PDF page');
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, page.width, page.height);
  const top = Math.round(slice.top * scale);
  const height = Math.min(Math.round(slice.height * scale), source.height - top);
  if (height > 0) context.drawImage(source, 0, top, source.width, height, 0, 0, source.width, height);
  reduceGreys(context, page.width, page.height);
  return page;
}

/** Brings the grey pixels (text, lines and their soft edges) to `greyLevels` shades. */
function reduceGreys(context: CanvasRenderingContext2D, width: number, height: number): void {
  const image = context.getImageData(0, 0, width, height);
  const pixels = image.data;
  const step = 255 / (greyLevels - 1);
  for (let i = 0; i < pixels.length; i += 4) {
    const r = pixels[i];
    const g = pixels[i + 1];
    const b = pixels[i + 2];
    if (Math.max(r, g, b) - Math.min(r, g, b) > greyTolerance) continue;
    const shade = Math.round(Math.round((r + g + b) / 3 / step) * step);
    pixels[i] = shade;
    pixels[i + 1] = shade;
    pixels[i + 2] = shade;
  }
  context.putImageData(image, 0, 0);
}

/** Renders filled HTML into an A4 PDF, every page of it; the frame is removed in every case. */
export async function htmlToPdfBlob(html: string, options: HtmlToPdfOptions = {}): Promise<Blob> {
  const orientation = options.orientation ?? orientationFor(options.templatePath);
  const { mm, px } = pageSize(orientation);
  const timings = options.timings ?? {};
  let mark = performance.now();
  const lap = (step: keyof HtmlToPdfTimings) => {
    const now = performance.now();
    timings[step] = now - mark;
    mark = now;
  };
  const frame = createFrame(px.width, px.height);
  try {
    const doc = frame.contentDocument;
    if (!doc) throw new Error('Could not access iframe document');
    doc.open();
    doc.write(html);
    doc.close();
    await wait(settleMs);
    await doc.fonts?.ready;

    makeDocumentInert(doc);
    lap('frame');
    const body = doc.body;
    Object.assign(body.style, {
      width: `${px.width}px`,
      minHeight: `${px.height}px`,
      margin: '0',
      padding: '0',
      boxSizing: 'border-box',
      overflow: 'hidden'
    });
    const slices = computePageSlices(body, px.height);
    const words = collectWords(body);
    const fullHeight = Math.max(...slices.map((s) => s.top + s.height), px.height);
    const [{ default: html2canvas }, { jsPDF }] = await Promise.all([import('html2canvas-pro'), import('jspdf')]);
    lap('layout');

    const canvas = await html2canvas(body, {
      scale: canvasScale,
      useCORS: true,
      logging: false,
      scrollX: 0,
      scrollY: 0,
      x: 0,
      y: 0,
      // The whole document, not only its first page.
      width: px.width,
      height: Math.ceil(fullHeight),
      windowWidth: px.width,
      windowHeight: Math.ceil(fullHeight),
      backgroundColor: '#ffffff',
      foreignObjectRendering: false,
      // The renderer's copy goes beside the page: the document was made inert above.
      iframeContainer: document.body,
      onclone: (clone: Document) => {
        Object.assign(clone.body.style, {
          opacity: '1',
          position: 'static',
          width: `${px.width}px`,
          minWidth: `${px.width}px`,
          maxWidth: `${px.width}px`
        });
      }
    });

    lap('canvas');
    const pdf = new jsPDF({ unit: 'mm', format: 'a4', orientation, compress: true });
    // The viewer shows the file's name, also in a tab opened on the PDF's object address.
    if (options.outputFilename) {
      pdf.setDocumentProperties({ title: options.outputFilename });
      pdf.viewerPreferences({ DisplayDocTitle: true });
    }
    slices.forEach((slice, index) => {
      if (index > 0) pdf.addPage('a4', orientation);
      const page = drawSlice(canvas, slice, px.width, px.height);
      pdf.addImage(page, 'PNG', 0, 0, mm.width, mm.height, undefined, 'SLOW');
    });
    lap('pages');
    await writeTextLayer(pdf, words, slices, mm.width / px.width);
    lap('textLayer');
    const blob = pdf.output('blob');
    lap('output');
    return blob;
  } finally {
    frame.remove();
  }
}
