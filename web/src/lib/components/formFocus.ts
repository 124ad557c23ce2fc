// After a refused save: the first field marked in error is brought into view and focused.
import { tick } from 'svelte';

export async function focusFirstInvalid(form: HTMLElement | null | undefined): Promise<void> {
  await tick();
  const field = form?.querySelector<HTMLElement>('[aria-invalid="true"]');
  if (!field) return;
  field.scrollIntoView({ block: 'center' });
  field.focus({ preventScroll: true });
}

/** Brings one field into view and focuses it (a refusal shown above the fields names it). */
export async function focusField(id: string): Promise<void> {
  await tick();
  const field = document.getElementById(id);
  if (!field) return;
  field.scrollIntoView({ block: 'center' });
  field.focus({ preventScroll: true });
}
