// The checks of the series and group forms, and the texts the series pages build.

export function seriesFormError(values: { name: string; category: string; start_date: string; end_date: string }): string | null {
  if (!values.name.trim()) return 'Numele seriei este obligatoriu';
  if (!values.category) return 'Categoria este obligatorie';
  if (!values.start_date) return 'Data de început este obligatorie';
  if (values.end_date && values.end_date < values.start_date) return 'Data de sfârșit nu poate fi înainte de data de început';
  return null;
}

export function groupFormError(values: { start_date: string; end_date: string; max_capacity: string | number | null }): string | null {
  const capacity = values.max_capacity;
  if (capacity !== null && capacity !== undefined && String(capacity).trim() !== '') {
    const number = Number(capacity);
    if (!Number.isInteger(number) || number < 1) return 'Capacitatea maximă trebuie să fie cel puțin 1';
  }
  if (!values.start_date) return 'Data de început este obligatorie';
  if (values.end_date && values.end_date < values.start_date) return 'Data de sfârșit nu poate fi înainte de data de început';
  return null;
}

export function archiveGroupQuestion(name: string, count: number): string {
  if (count > 0) {
    return `Grupa "${name}" are ${count} ${count === 1 ? 'cursant' : 'cursanți'}. Arhivarea îi va scoate din grupă (rămân înscriși, fără grupă).`;
  }
  return `Sigur doriți să arhivați grupa "${name}"?`;
}

export const teacherName = (teacher: { first_name: string; last_name: string } | null | undefined): string =>
  teacher ? `${teacher.first_name} ${teacher.last_name}` : '';

/** A whole capacity of at least 1, or null for unlimited (empty, 0 or not a number). */
export function capacityOrNull(value: number | string | null | undefined): number | null {
  if (value === null || value === undefined || value === '') return null;
  const number = Number(value);
  return Number.isFinite(number) && number > 0 ? number : null;
}
