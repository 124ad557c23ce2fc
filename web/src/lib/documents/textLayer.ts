// The text layer of a PDF rendered in the page: each word of the document written invisibly
// where it stands on the page image, so that the PDF can be searched, copied and read back.
import type { jsPDF } from 'jspdf';
import { base } from '$app/paths';
import type { PageSlice } from './pageBreaks';
import { bytesToBase64 } from '$lib/helpers/base64';

export interface WordBox {
  text: string;
  /** CSS pixels from the body's top left. */
  left: number;
  top: number;
  width: number;
  /** The font size in CSS pixels. */
  fontSize: number;
}

const fontFile = 'DejaVuSans-TextLayer.ttf';
const fontName = 'SarvelinTextLayer';
let fontBase64: Promise<string> | null = null;

/** The text layer's font (Romanian letters included), fetched once per page life. */
function loadFont(): Promise<string> {
  fontBase64 ??= fetch(`${base}/fonts/${fontFile}`)
    .then((response) => {
      if (!response.ok) throw new Error(`Failed to load the PDF font: ${response.status} ${response.statusText}`);
      return response.arrayBuffer();
    })
    .then((buffer) => bytesToBase64(new Uint8Array(buffer)))
    .catch((cause) => {
      fontBase64 = null;
      throw cause;
    });
  return fontBase64;
}

function transformed(text: string, transform: string): string {
  if (transform === 'uppercase') return text.toLocaleUpperCase('ro-RO');
  if (transform === 'lowercase') return text.toLocaleLowerCase('ro-RO');
  return text;
}

/** Every visible word of the body with its position, in document order. */
export function collectWords(body: HTMLElement): WordBox[] {
  const doc = body.ownerDocument;
  const view = doc.defaultView;
  if (!view) return [];
  const origin = body.getBoundingClientRect();
  const words: WordBox[] = [];
  const walker = doc.createTreeWalker(body, NodeFilter.SHOW_TEXT);
  const range = doc.createRange();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = node.textContent ?? '';
    const parent = node.parentElement;
    if (!parent || text.trim() === '') continue;
    const style = view.getComputedStyle(parent);
    if (style.visibility === 'hidden' || style.display === 'none') continue;
    const fontSize = parseFloat(style.fontSize) || 16;
    for (const match of text.matchAll(/\S+/g)) {
      range.setStart(node, match.index);
      range.setEnd(node, match.index + match[0].length);
      const rect = range.getClientRects()[0];
      if (!rect || rect.width === 0) continue;
      words.push({
        text: transformed(match[0], style.textTransform),
        left: rect.left - origin.left,
        top: rect.top - origin.top,
        width: rect.width,
        fontSize
      });
    }
  }
  return words;
}

/**
 * Writes the words onto the PDF's pages (page i shows slice i), invisibly. `mmPerPx` turns
 * CSS pixels into the PDF's millimetres.
 */
export async function writeTextLayer(pdf: jsPDF, words: WordBox[], slices: PageSlice[], mmPerPx: number): Promise<void> {
  if (words.length === 0) return;
  pdf.addFileToVFS(fontFile, await loadFont());
  pdf.addFont(fontFile, fontName, 'normal', undefined, 'Identity-H');
  pdf.setFont(fontName, 'normal');
  for (const word of words) {
    const page = slices.findIndex((slice) => word.top >= slice.top && word.top < slice.top + slice.height);
    if (page < 0) continue;
    pdf.setPage(page + 1);
    // CSS pixels to points: 0.75.
    pdf.setFontSize(word.fontSize * 0.75);
    // Stretched to the word's width on the page, so that selection and the gaps between
    // words (which readers turn into spaces) match the image.
    const natural = pdf.getTextWidth(word.text);
    pdf.text(word.text, word.left * mmPerPx, (word.top - slices[page].top) * mmPerPx, {
      baseline: 'top',
      renderingMode: 'invisible',
      horizontalScale: natural > 0 ? (word.width * mmPerPx) / natural : 1
    });
  }
}
