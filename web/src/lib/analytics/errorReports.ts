// The page's error-report hook. It follows the same consent as usage statistics, but the page
// sends no error reports of its own: the hook is never initialised, so nothing leaves.

let initialised = false;

export function initSentry(): void {
  // Intentionally inert: no error-report service is connected to the page.
}

export function captureException(_error: unknown): void {
  if (!initialised) return;
}

export function disableSentry(): void {
  if (!initialised) return;
  initialised = false;
}
