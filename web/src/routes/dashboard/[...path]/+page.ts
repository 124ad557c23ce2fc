import { error } from '@sveltejs/kit';

export function load(): never {
  error(404, 'Pagina nu a fost găsită');
}
